// The shared library's own translation unit. Every module is linked into the
// library whole; this file only gives the link something to start from.
