// The tag dialect of database descriptions: "<" and a lower-case element
// name, attributes written as a lower-case name, "=" and a value in double
// quotes or bare, separated by spaces on the tag's one line (spaces may
// also follow "<" and "</"), and ">" (an opening tag) or "/>" (an element
// without content). "</name ...>" closes. "<!" and "<?" run to the next ">"
// (comments and the declaration); text between tags is skipped, its line
// ends counted. Nothing is expanded: the dialect has no entities.
#pragma once

namespace Vy::Kodb {

class DescriptionEvents {
  public:
    // `attributes` holds name and value pairs, ended by a null name. False
    // makes the tag a parse error.
    virtual bool Open(const char* element, const char* const* attributes, bool selfClosing) = 0;
    virtual bool Close(const char* element) = 0;

  protected:
    ~DescriptionEvents() = default;
};

// Scans the text: 1, or minus the line on which the first bad tag began.
int ScanDescription(const char* text, unsigned length, DescriptionEvents* events);

}  // namespace Vy::Kodb
