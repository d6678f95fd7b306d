// The device-selection dialog: its template, the filling of its boxes from
// the adapter list and the selection, and its commands. The selection is the
// process-wide one of device_selection.cpp; the dialog only edits it.
#include <cstdio>
#include <iterator>

#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"
#include "engine/skeleton/device_selection.h"
#include "engine/skeleton/skeleton.h"
#include "platform/dialog/dialog.h"

namespace sk::detail {
namespace {

using platform::Dialog;
using platform::DialogControlKind;
using qv::graphics::D3D9AdapterInfo;
using qv::graphics::Device;

// Runs a modal dialog whose boxes are filled from the adapter list and whose every change is
// written straight into the process-wide device selection. The boxes form a chain: adapter, device
// type, display format, back buffer, depth/stencil and display mode. A change stores the new index
// and value, then refills the boxes that depend on it, and each filler corrects an index that no
// longer fits. Tables tie control ids to selection fields and fillers, so the ids, their numeric
// order and the table order must agree.
constexpr int32_t kCloseButton = 1;
constexpr int32_t kSaveButton = 2;
constexpr int32_t kForgetButton = 3;
constexpr int32_t kAdapterBox = 1000;
constexpr int32_t kDeviceTypeBox = 1001;
constexpr int32_t kDisplayFormatBox = 1002;
constexpr int32_t kBackBufferBox = 1003;
constexpr int32_t kDepthStencilBox = 1004;
constexpr int32_t kDisplayModeBox = 1005;
constexpr int32_t kWindowedCheck = 1006;
constexpr int32_t kDiagnosticsLabel = 1014;

// The check boxes 1006 to 1013 must keep consecutive ids, because the id minus 1006 is the index
// into kSwitches: 1009 gives entry 3, softwareVertexProcessing. The label at 1014 lies just past
// that range.
constexpr platform::DialogControlTemplate kDeviceDialogControls[] = {
    {kAdapterBox, DialogControlKind::kComboBox, "Adapter"},
    {kDeviceTypeBox, DialogControlKind::kComboBox, "Device type"},
    {kDisplayFormatBox, DialogControlKind::kComboBox, "Display format"},
    {kBackBufferBox, DialogControlKind::kComboBox, "Back buffer format"},
    {kDepthStencilBox, DialogControlKind::kComboBox, "Depth/stencil format"},
    {kDisplayModeBox, DialogControlKind::kComboBox, "Display mode"},
    {kWindowedCheck, DialogControlKind::kCheckBox, "Windowed"},
    {1007, DialogControlKind::kCheckBox, "Vertical sync"},
    {1008, DialogControlKind::kCheckBox, "Multithreaded"},
    {1009, DialogControlKind::kCheckBox, "Software vertex processing"},
    {1010, DialogControlKind::kCheckBox, "Mixed vertex processing"},
    {1011, DialogControlKind::kCheckBox, "Dump HLSL source to files"},
    {1012, DialogControlKind::kCheckBox, "Print generated shader code"},
    {1013, DialogControlKind::kCheckBox, "Print device capabilities"},
    {kDiagnosticsLabel, DialogControlKind::kLabel, "Shader diagnostics"},
    {kCloseButton, DialogControlKind::kButton, "Start"},
    {kSaveButton, DialogControlKind::kButton, "Save"},
    {kForgetButton, DialogControlKind::kButton, "Forget"},
};

// The switches of check boxes 1006-1013, in control order.
constexpr uint32_t DeviceSelection::*kSwitches[] = {
    &DeviceSelection::windowed,
    &DeviceSelection::verticalSync,
    &DeviceSelection::multithreaded,
    &DeviceSelection::softwareVertexProcessing,
    &DeviceSelection::mixedVertexProcessing,
    &DeviceSelection::dumpHLSLSourceToFile,
    &DeviceSelection::outputGeneratedShaderCode,
    &DeviceSelection::outputD3DDeviceCapsInfo,
};

// This order is the order of the box. A stored index counts only the formats offered: if the first
// candidate is unsupported, index 0 means D3DFMT_A8R8G8B8.
constexpr d3d9::D3DFORMAT kBackBufferCandidates[] = {
    d3d9::D3DFMT_A2R10G10B10, d3d9::D3DFMT_A8R8G8B8, d3d9::D3DFMT_X8R8G8B8,
    d3d9::D3DFMT_A1R5G5B5,    d3d9::D3DFMT_X1R5G5B5, d3d9::D3DFMT_R5G6B5,
};
constexpr d3d9::D3DFORMAT kDepthStencilCandidates[] = {
    d3d9::D3DFMT_D24S8, d3d9::D3DFMT_D24X8,  d3d9::D3DFMT_D24X4S4,       d3d9::D3DFMT_D32,    d3d9::D3DFMT_D16,
    d3d9::D3DFMT_D15S1, d3d9::D3DFMT_D24FS8, d3d9::D3DFMT_D16_LOCKABLE, d3d9::D3DFMT_D32F_LOCKABLE,
};

// Lives on the stack of RunDeviceSelectionDialog, which is enough because that call returns only
// when the dialog has ended.
struct DialogContext {
  const D3D9AdapterInfo* adapters;
  platform::WindowHandle window;
};

// The adapter index is not range-checked here, so it must already name an adapter of the list. The
// reference is fetched afresh by each filler, as the adapter may have changed since the last fill.
const D3D9AdapterInfo::Adapter& SelectedAdapter(const Dialog& dialog) {
  const auto* context = static_cast<const DialogContext*>(dialog.GetContext());
  return context->adapters->GetAdapter(GetDeviceSelection().adapterIndex);
}

void FillDeviceTypes(Dialog& dialog) {
  DeviceSelection& s = GetDeviceSelection();
  const auto& adapter = SelectedAdapter(dialog);
  for (uint32_t i = 0; i < adapter.numDeviceTypes; ++i)
    dialog.ComboAddString(kDeviceTypeBox, DeviceTypeName(adapter.deviceTypes[i]), adapter.deviceTypes[i]);
  // An index kept from another adapter may be too large: index 2 with only one type on offer
  // becomes 0. With no types at all, the old deviceType stays as it was.
  if (s.deviceTypeIndex >= adapter.numDeviceTypes) s.deviceTypeIndex = 0;
  if (adapter.numDeviceTypes > 0) s.deviceType = adapter.deviceTypes[s.deviceTypeIndex];
  dialog.ComboSetCurSel(kDeviceTypeBox, static_cast<int32_t>(s.deviceTypeIndex));
}

void FillDisplayFormats(Dialog& dialog) {
  DeviceSelection& s = GetDeviceSelection();
  if (s.windowed) {
    // A windowed device uses the desktop's format, so the box shows that one entry and is
    // disabled. The value is still stored, because the back buffer and depth/stencil checks read
    // it.
    s.displayFormat = Device::D3D9GetDesktopDisplayMode().Format;
    s.adapterFormatIndex = 0;
    dialog.ComboAddString(kDisplayFormatBox, FormatName(s.displayFormat), s.displayFormat);
    dialog.ComboSetCurSel(kDisplayFormatBox, 0);
    dialog.EnableControl(kDisplayFormatBox, false);
    return;
  }
  const auto& adapter = SelectedAdapter(dialog);
  for (uint32_t i = 0; i < adapter.numDisplayFormats; ++i)
    dialog.ComboAddString(kDisplayFormatBox, FormatName(adapter.displayFormats[i].format),
                          adapter.displayFormats[i].format);
  // Correct the index before it is used to read the format. The display mode filler later uses the
  // same index to find the mode list.
  if (s.adapterFormatIndex >= adapter.numDisplayFormats) s.adapterFormatIndex = 0;
  if (adapter.numDisplayFormats > 0) s.displayFormat = adapter.displayFormats[s.adapterFormatIndex].format;
  dialog.ComboSetCurSel(kDisplayFormatBox, static_cast<int32_t>(s.adapterFormatIndex));
  // Needed because an earlier windowed fill may have disabled the box.
  dialog.EnableControl(kDisplayFormatBox, true);
}

// Offers the candidates that pass `supported`; the stored index past the
// offered list falls back to the first entry.
template <size_t N, typename Supported>
void FillFormatBox(Dialog& dialog, int32_t box, const d3d9::D3DFORMAT (&candidates)[N], uint32_t& index,
                   d3d9::D3DFORMAT& value, Supported supported, const char* noneMessage) {
  // First bound, against the whole candidate table; the number really offered is known only after
  // the loop.
  if (index >= N) index = 0;
  for (d3d9::D3DFORMAT candidate : candidates)
    if (supported(candidate)) dialog.ComboAddString(box, FormatName(candidate), candidate);
  const int32_t offered = dialog.ComboGetCount(box);
  QV_ASSERT_MSG(offered > 0, noneMessage);
  // With 6 candidates of which 4 are offered, a stored index of 5 passes the first test and is
  // reset to 0 here.
  if (index >= static_cast<uint32_t>(offered)) index = 0;
  // The format comes from the item data, because skipped candidates make box positions differ from
  // table positions. If nothing is offered, the old value is kept.
  if (offered > 0) value = static_cast<d3d9::D3DFORMAT>(dialog.ComboGetItemData(box, static_cast<int32_t>(index)));
  dialog.ComboSetCurSel(box, static_cast<int32_t>(index));
}

void FillBackBufferFormats(Dialog& dialog) {
  DeviceSelection& s = GetDeviceSelection();
  FillFormatBox(
      dialog, kBackBufferBox, kBackBufferCandidates, s.backBufferFormatIndex, s.backBufferFormat,
      [&](d3d9::D3DFORMAT f) {
        // Depends on the device type and display format, so both boxes must be filled before this
        // one.
        return Device::D3D9CheckBackBufferFormat(s.adapterIndex, s.deviceType, s.displayFormat, f, s.windowed != 0);
      },
      "No valid back buffer formats were found");
}

void FillDepthStencilFormats(Dialog& dialog) {
  DeviceSelection& s = GetDeviceSelection();
  FillFormatBox(
      dialog, kDepthStencilBox, kDepthStencilCandidates, s.depthStencilFormatIndex, s.depthStencilFormat,
      [&](d3d9::D3DFORMAT f) {
        // Also depends on the back buffer format, which is why a new back buffer choice refills
        // this box.
        return Device::D3D9CheckDepthStencilFormat(s.adapterIndex, s.deviceType, s.displayFormat, s.backBufferFormat,
                                                   f);
      },
      "No valid depth/stencil formats were found");
}

void FillDisplayModes(Dialog& dialog) {
  DeviceSelection& s = GetDeviceSelection();
  // The longest text, three 11-character numbers plus the fixed parts, is 42 characters, so 64
  // bytes hold it with its terminator.
  char text[64];
  if (s.windowed) {
    int32_t width = 0, height = 0;
    // The size shown is the owner window's client area, not a mode of the adapter. The single
    // entry is for information, so the box is disabled.
    platform::GetClientSize(static_cast<const DialogContext*>(dialog.GetContext())->window, &width, &height);
    std::snprintf(text, sizeof text, "%d x %d (Windowed)", width, height);
    s.displayModeIndex = 0;
    dialog.ComboAddString(kDisplayModeBox, text, 0);
    dialog.ComboSetCurSel(kDisplayModeBox, 0);
    dialog.EnableControl(kDisplayModeBox, false);
    return;
  }
  const auto& adapter = SelectedAdapter(dialog);
  // The test fails when the adapter has no display formats: the format filler leaves index 0, and
  // there is no entry 0 to read. The box then stays empty.
  if (s.adapterFormatIndex < adapter.numDisplayFormats) {
    const auto& format = adapter.displayFormats[s.adapterFormatIndex];
    const d3d9::D3DDISPLAYMODE* modes = static_cast<const DialogContext*>(dialog.GetContext())->adapters->GetModes(format);
    for (uint32_t m = 0; m < format.numModes; ++m) {
      std::snprintf(text, sizeof text, "%d x %d (%d Hz)", static_cast<int>(modes[m].Width),
                    static_cast<int>(modes[m].Height), static_cast<int>(modes[m].RefreshRate));
      // The item data is the mode's index in the format's list, which OnCommand stores as
      // displayModeIndex.
      dialog.ComboAddString(kDisplayModeBox, text, m);
    }
    // Mode counts differ between formats, so an index chosen under the previous format may not
    // exist here.
    if (s.displayModeIndex >= format.numModes) s.displayModeIndex = 0;
  } else {
    s.displayModeIndex = 0;
  }
  dialog.ComboSetCurSel(kDisplayModeBox, static_cast<int32_t>(s.displayModeIndex));
  dialog.EnableControl(kDisplayModeBox, true);
}

using FillFunction = void (*)(Dialog&);

struct BoxFiller {
  int32_t box;
  FillFunction fill;
};

// Boxes 1001-1005 in the order each depends on the one before.
constexpr BoxFiller kFillers[] = {
    {kDeviceTypeBox, FillDeviceTypes},         {kDisplayFormatBox, FillDisplayFormats},
    {kBackBufferBox, FillBackBufferFormats},   {kDepthStencilBox, FillDepthStencilFormats},
    {kDisplayModeBox, FillDisplayModes},
};

// Empties and refills the boxes from `firstBox` to `lastBox`.
void RefillBoxes(Dialog& dialog, int32_t firstBox, int32_t lastBox) {
  // Runs in table order, whatever the range, so each filler sees values already corrected by those
  // before it. A range of 1003 to 1005 refills the back buffer, depth/stencil and mode boxes.
  for (const BoxFiller& f : kFillers) {
    if (f.box < firstBox || f.box > lastBox) continue;
    // The fillers only append, so without this the old entries would remain in front of the new
    // ones.
    dialog.ComboResetContent(f.box);
    f.fill(dialog);
  }
}

// Stores a changed selection of a box; false when it did not change.
bool StoreSelection(Dialog& dialog, int32_t box, uint32_t& index) {
  const int32_t selected = dialog.ComboGetCurSel(box);
  // A negative result means no entry is selected. An unchanged choice also returns false, which
  // spares the caller a refill of the dependent boxes.
  if (selected < 0 || static_cast<uint32_t>(selected) == index) return false;
  index = static_cast<uint32_t>(selected);
  return true;
}

// The boxes whose selection is an index of the selection state, with the
// value it stands for and the boxes that depend on it.
struct SelectionBox {
  int32_t box;
  // A pointer to member, so one loop in OnCommand can update a different field for each box.
  uint32_t DeviceSelection::*index;
  // Receives the item data of the chosen entry. Null when the index is all there is to store, as
  // for the adapter.
  void (*storeValue)(DeviceSelection& s, intptr_t itemData);
  int32_t refillFirst, refillLast;  // 0: none
};

// A device type change refills 1002 to 1004 only, since the mode list depends on the adapter and
// display format alone. The display mode box is missing here because it has no dependents and
// stores its item data as the index; OnCommand handles it separately.
constexpr SelectionBox kSelectionBoxes[] = {
    {kAdapterBox, &DeviceSelection::adapterIndex, nullptr, kDeviceTypeBox, kDisplayModeBox},
    {kDeviceTypeBox, &DeviceSelection::deviceTypeIndex,
     [](DeviceSelection& s, intptr_t v) { s.deviceType = static_cast<d3d9::D3DDEVTYPE>(v); }, kDisplayFormatBox,
     kDepthStencilBox},
    {kDisplayFormatBox, &DeviceSelection::adapterFormatIndex,
     [](DeviceSelection& s, intptr_t v) { s.displayFormat = static_cast<d3d9::D3DFORMAT>(v); }, kBackBufferBox,
     kDisplayModeBox},
    {kBackBufferBox, &DeviceSelection::backBufferFormatIndex,
     [](DeviceSelection& s, intptr_t v) { s.backBufferFormat = static_cast<d3d9::D3DFORMAT>(v); }, kDepthStencilBox,
     kDisplayModeBox},
    {kDepthStencilBox, &DeviceSelection::depthStencilFormatIndex,
     [](DeviceSelection& s, intptr_t v) { s.depthStencilFormat = static_cast<d3d9::D3DFORMAT>(v); }, 0, 0},
};

intptr_t OnInit(Dialog& dialog) {
  DeviceSelection& s = GetDeviceSelection();
  const auto* context = static_cast<const DialogContext*>(dialog.GetContext());
  // The device's current switches are read first and LoadDeviceSelection runs afterwards, so
  // whatever it sets takes precedence over them.
  s.dumpHLSLSourceToFile = Device::D3D9GetDumpHLSLSourceToFile();
  s.outputGeneratedShaderCode = Device::D3D9GetOutputGeneratedShaderCode();
  s.outputD3DDeviceCapsInfo = Device::D3D9GetOutputD3DDeviceCapsInfo();
  LoadDeviceSelection(*context->adapters);

  for (uint32_t a = 0; a < Device::D3D9GetNumAdapters(); ++a) {
    // An adapter without a name still gets an entry, with empty text, so box positions stay equal
    // to adapter indices.
    const char* name = D3D9AdapterInfo::GetAdapterString(a);
    dialog.ComboAddString(kAdapterBox, name != nullptr ? name : "", a);
  }
  dialog.ComboSetCurSel(kAdapterBox, static_cast<int32_t>(s.adapterIndex));
  // Must follow LoadDeviceSelection, because the fillers start from the stored indices and replace
  // those that do not fit.
  RefillBoxes(dialog, kDeviceTypeBox, kDisplayModeBox);
  for (size_t i = 0; i < std::size(kSwitches); ++i)
    dialog.CheckButton(kWindowedCheck + static_cast<int32_t>(i), s.*kSwitches[i] != 0);
  for (int32_t id : {1011, 1012, 1013, kDiagnosticsLabel}) dialog.EnableControl(id, true);
  dialog.SetFocus(kAdapterBox);
  return 0;
}

intptr_t OnCommand(Dialog& dialog, int32_t control, int32_t notification) {
  DeviceSelection& s = GetDeviceSelection();
  const auto* context = static_cast<const DialogContext*>(dialog.GetContext());
  const bool selectionChange = notification == platform::kDialogNotifySelectionChange;
  for (const SelectionBox& b : kSelectionBoxes) {
    if (b.box != control) continue;
    // The index is stored first, then the value is read at that new index, and the refill comes
    // last because the fillers read both. Choosing the second device type sets the index to 1,
    // takes deviceType from its item data and refills boxes 1002 to 1004.
    if (selectionChange && StoreSelection(dialog, b.box, s.*b.index)) {
      if (b.storeValue) b.storeValue(s, dialog.ComboGetItemData(b.box, static_cast<int32_t>(s.*b.index)));
      if (b.refillFirst != 0) RefillBoxes(dialog, b.refillFirst, b.refillLast);
    }
    // Other notifications from these boxes also count as handled, though they change nothing.
    return 1;
  }
  switch (control) {
    case kCloseButton:
      // Passes the 1 that RunDeviceSelectionDialog tests for. Save and Forget leave the dialog
      // open.
      if (notification == platform::kDialogNotifyClicked) dialog.EndDialog(1);
      return 1;
    case kSaveButton:
      SaveDeviceSelection(*context->adapters);
      return 1;
    case kForgetButton:
      ForgetDeviceSelection();
      return 1;
    case kDisplayModeBox:
      if (selectionChange) {
        const int32_t selected = dialog.ComboGetCurSel(kDisplayModeBox);
        // With no selection, the stored mode stays as it was.
        if (selected >= 0) s.displayModeIndex = static_cast<uint32_t>(dialog.ComboGetItemData(kDisplayModeBox, selected));
      }
      return 1;
    case kWindowedCheck:
      // Stored before the refill, because the fillers read it to choose between the fixed desktop
      // entries and the full lists.
      s.windowed = dialog.IsButtonChecked(kWindowedCheck) ? 1 : 0;
      RefillBoxes(dialog, kDeviceTypeBox, kDisplayModeBox);
      return 0;
    default:
      // Accepts 1007 to 1013: 1006 has its own case above, and 1006 + 8 = 1014 is excluded, as it
      // would index past the end of kSwitches.
      if (control > kWindowedCheck && control < kWindowedCheck + static_cast<int32_t>(std::size(kSwitches)))
        s.*kSwitches[control - kWindowedCheck] = dialog.IsButtonChecked(control) ? 1 : 0;
      return 0;
  }
}

// Every event other than kInit is treated as a command.
intptr_t DeviceDialogProc(Dialog& dialog, platform::DialogEvent event, int32_t control, int32_t notification) {
  return event == platform::DialogEvent::kInit ? OnInit(dialog) : OnCommand(dialog, control, notification);
}

}  // namespace

const char* DeviceTypeName(d3d9::D3DDEVTYPE type) {
  switch (type) {
    case d3d9::D3DDEVTYPE_HAL: return "D3DDEVTYPE_HAL";
    case d3d9::D3DDEVTYPE_REF: return "D3DDEVTYPE_REF";
    case d3d9::D3DDEVTYPE_SW: return "D3DDEVTYPE_SW";
    default: return "?";
  }
}

// Covers all the back buffer and depth/stencil candidates. A display format from the desktop or
// the adapter list may fall outside it and show as "?", but its item data still carries the real
// value.
const char* FormatName(d3d9::D3DFORMAT format) {
  switch (format) {
    case d3d9::D3DFMT_A8R8G8B8: return "D3DFMT_A8R8G8B8";
    case d3d9::D3DFMT_X8R8G8B8: return "D3DFMT_X8R8G8B8";
    case d3d9::D3DFMT_R5G6B5: return "D3DFMT_R5G6B5";
    case d3d9::D3DFMT_X1R5G5B5: return "D3DFMT_X1R5G5B5";
    case d3d9::D3DFMT_A1R5G5B5: return "D3DFMT_A1R5G5B5";
    case d3d9::D3DFMT_A2R10G10B10: return "D3DFMT_A2R10G10B10";
    case d3d9::D3DFMT_D16_LOCKABLE: return "D3DFMT_D16_LOCKABLE";
    case d3d9::D3DFMT_D32: return "D3DFMT_D32";
    case d3d9::D3DFMT_D15S1: return "D3DFMT_D15S1";
    case d3d9::D3DFMT_D24S8: return "D3DFMT_D24S8";
    case d3d9::D3DFMT_D24X8: return "D3DFMT_D24X8";
    case d3d9::D3DFMT_D24X4S4: return "D3DFMT_D24X4S4";
    case d3d9::D3DFMT_D16: return "D3DFMT_D16";
    case d3d9::D3DFMT_D32F_LOCKABLE: return "D3DFMT_D32F_LOCKABLE";
    case d3d9::D3DFMT_D24FS8: return "D3DFMT_D24FS8";
    default: return "?";
  }
}

const platform::DialogTemplate kDeviceDialogTemplate = {"Direct3D 9 device selection", kDeviceDialogControls,
                                                       static_cast<uint32_t>(std::size(kDeviceDialogControls))};

// True only when the dialog ended through the Start button. A false result does not undo anything:
// edits went straight into the process-wide selection and remain there.
bool RunDeviceSelectionDialog(const D3D9AdapterInfo& adapters, platform::WindowHandle owner) {
  DialogContext context{&adapters, owner};
  return platform::RunModalDialog(kDeviceDialogTemplate, owner, DeviceDialogProc, &context) == 1;
}

}  // namespace sk::detail
