// The main window: TPelmoraMain, written once against the toolkit layer (ui/Toolkit.h).
// The Qt and Win32 back ends only draw and deliver events; every rule of the window lives here.
//
// Shutdown order: the close query drops the service and releases the settings object; from then on
// no running scan uses a row, the settings or the service, and no size is written. Main thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Registry.h"
#include "scan/MailBoxCensus.h"
#include "settings/IniFile.h"
#include "ui/Toolkit.h"
#include "workers/FileSystem.h"

namespace pelmora {

class TPelmoraMain : public tk::EventSink, public CensusHost {
 public:
  using FileSystemFactory = std::function<std::shared_ptr<IFileSystem3>()>;

  // Builds the form (hidden). settingsPath is the settings file; createFileSystem makes the
  // service at the first show.
  TPelmoraMain(tk::Application& application, tk::Shell& shell, Registry& registry,
               std::string settingsPath, FileSystemFactory createFileSystem = CreateFileSystem);
  ~TPelmoraMain() override;
  TPelmoraMain(const TPelmoraMain&) = delete;
  TPelmoraMain& operator=(const TPelmoraMain&) = delete;

  // Every scan reads dir, byte for byte, instead of the registry's DataDir; nullopt: the registry.
  void GiveDataDir(std::optional<std::string> dir) { FGivenDataDir = std::move(dir); }

  tk::MainForm& Form() { return *FForm; }
  const RowModel& Rows() const { return FCensus.Rows(); }
  const std::string& DataDir() const { return FCensus.DataDir(); }

  // tk::EventSink: errors that escape a handler go to the default error box.
  void Fire(tk::Event event) override;
  bool CloseQuery() override;

  // The handlers; the window's handlers take no sender, since none looks at it.
  void FormShow();
  void FormCloseQuery(bool& CanClose);
  void Exit1Click();
  void Refresh1Click();
  void StatusBar1Resize();
  void ListView1DblClick();
  void OpenFolder1Click();
  void File1Click();
  void PopupMenu1Popup();
  void OpenFolder2Click();
  void Timer1Timer();

  // CensusHost.
  void SetStatus(const std::string& text) override;
  void RepaintStatus() override;
  void RepaintList() override;
  bool ProcessMessages() override;
  bool WaitForMessages() override;
  bool DebugSwitch() override;

 private:
  tk::ListView& ListView1() { return FForm->ListView1(); }
  tk::StatusBar& StatusBar1() { return FForm->StatusBar1(); }
  // A scan, or, while one runs, the request for one newer scan (D42).
  void ScanMailBoxes();
  void SaveSettings();  // FormCloseQuery's writes, in order; throws at the first that fails
  void OpenFolder();
  void ShowError(const std::exception& error);

  tk::Application& FApplication;
  tk::Shell& FShell;
  Registry& FRegistry;
  std::string FSettingsPath;
  FileSystemFactory FCreateFileSystem;
  std::optional<std::string> FGivenDataDir;

  // The census: ListView1's rows, FDataDir, the scan's number and the window's reference to the
  // service (each worker holds its own). Made before the form, which shows its rows, and gone
  // after it.
  MailBoxCensus FCensus{*this};
  std::unique_ptr<tk::MainForm> FForm;
  // From the first show to the end of the first close query that completes.
  std::unique_ptr<IniFile> FAppIni;
  // Close queries that ran to their end: a scan that sees one while it pumps stops at once, using
  // nothing the query released. Its workers' sizes still land: when the close is called off (a
  // log-off), the rows live on.
  int FCloseQueries = 0;
  // A scan runs (the loop of ScanMailBoxes is on the stack), and a Refresh or the start timer
  // handled while it pumps has asked for one newer scan. Requests made before that scan starts
  // are one.
  bool FScanning = false;
  bool FScanAsked = false;
  // A close query could not save the settings and refused the close; the next one closes even
  // when it still cannot save, so that the user is never trapped.
  bool FSaveRefused = false;
};

}  // namespace pelmora
