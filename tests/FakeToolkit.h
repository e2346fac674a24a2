// An in-memory toolkit for tests of TPelmoraMain: no window system, every call recorded.
// ProcessMessages runs the actions queued with Post (each once, in order; an action posted while
// they run waits for the next pump) and then serves the worker hand-overs.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "scan/ScanMailBoxes.h"
#include "ui/Layout.h"
#include "ui/Toolkit.h"
#include "workers/HandOver.h"

namespace pelmora::fake {

// Shows the rows it is told of as a count; the texts stay in the model.
class ListView : public tk::ListView {
 public:
  ListView() {
    for (std::size_t i = 0; i < layout::kColumns.size(); ++i) widths[i] = layout::kColumns[i].width;
  }

  void RowsCleared() override {
    shown = 0;
    selected = -1;
  }
  void RowAppended(int) override { ++shown; }
  void CellChanged(int, int) override { ++cellChanges; }
  void Repaint() override { ++repaints; }
  int SelCount() const override { return selected >= 0 ? 1 : 0; }
  int Selected() const override { return selected; }
  void Select(int row) override { selected = row >= 0 && row < shown ? row : -1; }
  int ColumnCount() const override { return static_cast<int>(widths.size()); }
  int ColumnWidth(int column) const override { return IsColumn(column) ? widths[column] : 0; }
  void SetColumnWidth(int column, int width) override {
    if (IsColumn(column)) widths[column] = width;
  }

  int shown = 0;
  int selected = -1;
  int repaints = 0;
  int cellChanges = 0;
  std::array<int, layout::kColumns.size()> widths{};

 private:
  bool IsColumn(int column) const { return column >= 0 && column < ColumnCount(); }
};

class StatusBar : public tk::StatusBar {
 public:
  std::string PanelText(int panel) const override {
    return layout::IsPanel(panel) ? texts[panel] : "";
  }
  void SetPanelText(int panel, const std::string& text) override {
    if (layout::IsPanel(panel)) texts[panel] = text;
  }
  int Width() const override { return width; }
  int PanelWidth(int panel) const override { return panels.Get(panel); }
  void SetPanelWidth(int panel, int w) override { panels.Set(panel, w); }
  void Repaint() override { ++repaints; }

  std::array<std::string, 2> texts;
  int width = layout::kClientWidth;
  layout::PanelWidths panels;
  int repaints = 0;
};

class MenuItem : public tk::MenuItem {
 public:
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool e) override { enabled = e; }
  bool enabled = true;
};

class Timer : public tk::Timer {
 public:
  int Interval() const override { return interval; }
  void SetInterval(int ms) override { interval = ms; }
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool e) override { enabled = e; }
  int interval = layout::kTimerDefaultInterval;
  bool enabled = false;
};

class MainForm : public tk::MainForm {
 public:
  explicit MainForm(tk::EventSink& sink) : events(sink) {}

  tk::ListView& ListView1() override { return list; }
  tk::StatusBar& StatusBar1() override { return bar; }
  tk::MenuItem& OpenFolder1() override { return openFolder1; }
  tk::MenuItem& OpenFolder2() override { return openFolder2; }
  tk::Timer& Timer1() override { return timer; }

  std::string Caption() const override { return layout::kCaption; }
  // Maximised, the window covers the screen; minimised, it reports its normal placement.
  int Left() const override { return maximised ? 0 : left; }
  int Top() const override { return maximised ? 0 : top; }
  int Width() const override { return maximised ? kScreenWidth : width; }
  int Height() const override { return maximised ? kScreenHeight : height; }
  void SetLeft(int v) override { Set("Left", left, v); }
  void SetTop(int v) override { Set("Top", top, v); }
  void SetWidth(int v) override { Set("Width", width, v); }
  void SetHeight(int v) override { Set("Height", height, v); }

  void Show() override {
    if (!shown) {
      shown = true;
      events.Fire(tk::Event::kFormShow);
    }
    visible = true;
  }
  void Close() override {
    if (events.CloseQuery()) {
      visible = false;
      closed = true;
    }
  }
  void* NativeHandle() const override { return const_cast<MainForm*>(this); }

  // What the user does: fires the event as the back end would.
  void Fire(tk::Event event) { events.Fire(event); }

  tk::EventSink& events;
  ListView list;
  StatusBar bar;
  MenuItem openFolder1;
  MenuItem openFolder2;
  Timer timer;
  static constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
  int left = 120, top = 80, width = 708, height = 405;  // the normal placement
  bool shown = false, visible = false, closed = false;
  bool maximised = false, minimised = false;
  std::vector<std::string> moves;  // "Top=64", ... one entry per geometry setter call

 private:
  void Set(const char* name, int& field, int value) {
    field = value;
    moves.push_back(std::string(name) + "=" + std::to_string(value));
  }
};

class Application : public tk::Application {
 public:
  std::unique_ptr<tk::MainForm> CreateMainForm(tk::EventSink& events, const RowModel&) override {
    if (createError) throw Error(*createError);
    auto created = std::make_unique<MainForm>(events);
    form = created.get();
    return created;
  }
  std::string Title() const override { return title; }
  void SetTitle(const std::string& t) override { title = t; }
  void ProcessMessages() override {
    ++pumps;
    std::deque<std::function<void()>> now;
    now.swap(posted);
    for (auto& action : now) action();
    HandOver::Main().ServePending();
  }
  // The loop: pumps while something is posted, until the window has closed.
  void Run() override {
    ++runs;
    while (form && !form->closed && !posted.empty()) ProcessMessages();
  }
  void ShowError(const std::string& text) override { errors.push_back({title, text}); }
  void DisableGhosting() override { ++ghostingOff; }

  // Runs action at the next pump, as a message that arrives while a scan runs.
  void Post(std::function<void()> action) { posted.push_back(std::move(action)); }

  std::optional<std::string> createError;  // CreateMainForm throws it
  MainForm* form = nullptr;                // the last one created; owned by its window
  std::string title = "pelmora";
  std::deque<std::function<void()>> posted;
  std::vector<std::pair<std::string, std::string>> errors;  // {caption, text}
  int pumps = 0;
  int runs = 0;
  int ghostingOff = 0;
};

class Shell : public tk::Shell {
 public:
  void Open(void* owner, const std::string& path) override { opened.push_back({owner, path}); }
  std::vector<std::pair<void*, std::string>> opened;
};

// HKEY_CURRENT_USER with the one value the scan reads.
class Registry : public pelmora::Registry {
 public:
  RegistryRead Read(const std::string& key, const std::string& name, RegistryValue& out) override {
    if (!dataDir || key != kDataDirKey || name != kDataDirValue) return RegistryRead::kMissing;
    out.type = kRegSz;
    out.data.clear();
    text::AppendUtf16Le(text::ToUtf16(*dataDir) + u'\0', out.data);
    return RegistryRead::kFound;
  }

  std::optional<std::string> dataDir;  // none: the value is missing
};

}  // namespace pelmora::fake
