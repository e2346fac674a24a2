// The events a window back end fires, listed once. Each entry makes an enum entry of tk::Event
// (kName) and a case of TPelmoraMain::Fire that runs the handler of the same name, Name().
#pragma once

// X(Name): the first show, before the window becomes visible (FormShow); the File menu drops down,
// before it is shown (File1Click); the context menu is about to open (PopupMenu1Popup); then the
// commands, the start timer and the status bar's resize.
#define PELMORA_EVENTS(X) \
  X(FormShow)             \
  X(File1Click)           \
  X(PopupMenu1Popup)      \
  X(OpenFolder1Click)     \
  X(OpenFolder2Click)     \
  X(ListView1DblClick)    \
  X(Refresh1Click)        \
  X(Exit1Click)           \
  X(Timer1Timer)          \
  X(StatusBar1Resize)
