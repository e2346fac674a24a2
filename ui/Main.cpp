#include "ui/Main.h"

#include <exception>
#include <utility>

#include "platform/Errors.h"
#include "platform/Folders.h"
#include "scan/ScanMailBoxes.h"
#include "ui/ErrorBox.h"

namespace pelmora {
namespace {

constexpr const char* kListSection = "ListView1";
constexpr const char* kWindowSection = "Window";
constexpr int kStartDelay = 500;  // ms from the first show to the first scan

std::string ColumnKey(int column) {
  return "ColumnWidth" + std::to_string(column);
}

}  // namespace

TPelmoraMain::TPelmoraMain(tk::Application& application, tk::Shell& shell, Registry& registry,
                           std::string settingsPath, FileSystemFactory createFileSystem)
    : FApplication(application),
      FShell(shell),
      FRegistry(registry),
      FSettingsPath(std::move(settingsPath)),
      FCreateFileSystem(std::move(createFileSystem)),
      FForm(application.CreateMainForm(*this, FCensus.Rows())) {
  FCensus.Rows().SetView(&FForm->ListView1());
}

TPelmoraMain::~TPelmoraMain() {
  FCensus.Rows().SetView(nullptr);
}

void TPelmoraMain::ShowError(const std::exception& error) {
  FApplication.ShowError(ErrorBoxText(ExceptionText(error)));
}

void TPelmoraMain::Fire(tk::Event event) {
  try {
    switch (event) {
      case tk::Event::kNone:
        break;
#define PELMORA_EVENT_CASE(name) \
  case tk::Event::k##name:       \
    name();                      \
    break;
        PELMORA_EVENTS(PELMORA_EVENT_CASE)
#undef PELMORA_EVENT_CASE
    }
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

bool TPelmoraMain::CloseQuery() {
  bool CanClose = true;
  try {
    FormCloseQuery(CanClose);
  } catch (const std::exception& error) {
    ShowError(error);
    return false;
  }
  return CanClose;
}

void TPelmoraMain::FormShow() {
  FCensus.SetFileSystem(FCreateFileSystem());
  FApplication.SetTitle(FForm->Caption());
  FApplication.DisableGhosting();
  FAppIni = std::make_unique<IniFile>(FSettingsPath);

  tk::ListView& list = ListView1();
  for (int i = 0; i < list.ColumnCount(); ++i) {
    const std::int32_t width =
        FAppIni->ReadInteger(kListSection, ColumnKey(i), list.ColumnWidth(i));
    // A negative width is no width: the column keeps the one it has.
    if (width >= 0) list.SetColumnWidth(i, width);
  }

  tk::MainForm& form = *FForm;
  form.SetTop(FAppIni->ReadInteger(kWindowSection, "Top", form.Top()));
  form.SetLeft(FAppIni->ReadInteger(kWindowSection, "Left", form.Left()));
  form.SetWidth(FAppIni->ReadInteger(kWindowSection, "Width", form.Width()));
  form.SetHeight(FAppIni->ReadInteger(kWindowSection, "Height", form.Height()));

  FForm->Timer1().SetInterval(kStartDelay);
  FForm->Timer1().SetEnabled(true);
}

void TPelmoraMain::FormCloseQuery(bool& CanClose) {
  (void)CanClose;  // a close query that runs to its end lets the close go on
  FCensus.SetFileSystem(nullptr);
  // Without a settings object (the first show stopped early, or an earlier close query saved)
  // nothing is written.
  if (FAppIni) {
    try {
      SaveSettings();
    } catch (const EIniFileException&) {
      // The first refusal shows the error and keeps the window; once the user has seen it, a
      // close that still cannot save goes on without saving.
      if (!FSaveRefused) {
        FSaveRefused = true;
        throw;
      }
    }
    FAppIni.reset();
  }
  ++FCloseQueries;
}

void TPelmoraMain::SaveSettings() {
  tk::ListView& list = ListView1();
  for (int i = 0; i < list.ColumnCount(); ++i)
    FAppIni->WriteInteger(kListSection, ColumnKey(i), list.ColumnWidth(i));
  tk::MainForm& form = *FForm;
  FAppIni->WriteInteger(kWindowSection, "Top", form.Top());
  FAppIni->WriteInteger(kWindowSection, "Left", form.Left());
  FAppIni->WriteInteger(kWindowSection, "Width", form.Width());
  FAppIni->WriteInteger(kWindowSection, "Height", form.Height());
}

void TPelmoraMain::Exit1Click() {
  FForm->Close();
}

void TPelmoraMain::Refresh1Click() {
  StatusBar1().SetPanelText(0, "");
  ScanMailBoxes();
}

void TPelmoraMain::Timer1Timer() {
  FForm->Timer1().SetEnabled(false);
  ScanMailBoxes();
}

void TPelmoraMain::StatusBar1Resize() {
  tk::StatusBar& bar = StatusBar1();
  const int width = bar.Width() - bar.PanelWidth(1);
  // Narrower than panel 1: panel 0 shrinks to nothing and panel 1 keeps what is left.
  bar.SetPanelWidth(0, width < 0 ? 0 : width);
}

void TPelmoraMain::ListView1DblClick() {
  OpenFolder1Click();
}

void TPelmoraMain::OpenFolder1Click() {
  OpenFolder();
}

void TPelmoraMain::OpenFolder2Click() {
  OpenFolder();
}

void TPelmoraMain::OpenFolder() {
  tk::ListView& list = ListView1();
  if (list.SelCount() <= 0) return;
  const std::string path =
      FCensus.FolderPath(FCensus.Rows().SubItem(list.Selected(), kFolderNameItem));
  // A Folder.lst line must never make the shell run a program.
  if (folders::Probe(path) == folders::PathKind::kFile) return;
  FShell.Open(FForm->NativeHandle(), path);
}

void TPelmoraMain::File1Click() {
  FForm->OpenFolder1().SetEnabled(ListView1().SelCount() > 0);
}

void TPelmoraMain::PopupMenu1Popup() {
  FForm->OpenFolder2().SetEnabled(ListView1().SelCount() > 0);
}

void TPelmoraMain::ScanMailBoxes() {
  if (FScanning) {
    // Handled while a scan pumps: the running scan stops at once, as an outer scan does (D1), and
    // one newer scan runs when its pump has unwound. More requests before then change nothing.
    if (!FScanAsked) {
      FScanAsked = true;
      FCensus.BeginScan();
    }
    return;
  }
  FScanning = true;
  struct Done {
    TPelmoraMain& main;
    ~Done() { main.FScanning = main.FScanAsked = false; }
  } done{*this};
  // A close query completed meanwhile has released what a scan would use (D2): none is begun.
  const int closeQueries = FCloseQueries;
  do {
    FScanAsked = false;
    pelmora::ScanMailBoxes(FCensus, FRegistry, FGivenDataDir);
  } while (FScanAsked && closeQueries == FCloseQueries);
}

void TPelmoraMain::SetStatus(const std::string& text) {
  StatusBar1().SetPanelText(0, text);
}

void TPelmoraMain::RepaintStatus() {
  StatusBar1().Repaint();
}

void TPelmoraMain::RepaintList() {
  ListView1().Repaint();
}

bool TPelmoraMain::ProcessMessages() {
  // A close query completed by this pump has released what a running scan would use.
  const int closeQueries = FCloseQueries;
  FApplication.ProcessMessages();
  return closeQueries == FCloseQueries;
}

bool TPelmoraMain::WaitForMessages() {
  const int closeQueries = FCloseQueries;
  FApplication.WaitMessages();
  return closeQueries == FCloseQueries;
}

bool TPelmoraMain::DebugSwitch() {
  return FAppIni && ReadDebugSwitch(*FAppIni);
}

}  // namespace pelmora
