// The Win32 window back end, read back through the window system's own messages.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gui/Win32Test_win32.h"
#include "platform/Errors.h"
#include "ui/Commands.h"
#include "ui/Layout.h"
#include "workers/HandOver.h"

namespace pelmora::win32 {
namespace {

using namespace testing;
using tk::Event;

// Runs a real main window on the test's own thread and compares what Windows reports about it with
// what the form's own objects report. The fixture joins a recording sink, a row model, the
// application and the form. Tests change the form or model, or send and post window messages, then
// look at the sink's events and the controls' state. Posted messages need a pump before their
// effect shows, while sent ones have been handled on return. Calls that block in a menu or message
// box need a ModalWatcher set up first, since only its timer steps run meanwhile.
class Win32WindowTest : public ::testing::Test {
 protected:
  Win32WindowTest() : app(GetModuleHandleW(nullptr)) {
    // CreateMainForm returns the toolkit's base type. The cast reaches the Win32-only members such
    // as Handle() and Dpi(), and ownership passes straight from the released pointer to form.
    form = std::unique_ptr<MainForm>(
        static_cast<MainForm*>(app.CreateMainForm(sink, model).release()));
    model.SetView(&form->ListView1());
  }
  // The model is detached first because it points at a list view that lives in the form. Reopening
  // the process-wide hand-over last keeps one test's shutdown from carrying over to the next.
  ~Win32WindowTest() override {
    model.SetView(nullptr);
    form.reset();
    HandOver::Main().Reopen();
  }
  // Turns a layout size given at 96 dpi into pixels at the form's density, rounded to the nearest:
  // 50 stays 50 at 96 dpi and becomes 75 at 144.
  int Scaled(int value) const { return MulDiv(value, form->Dpi(), USER_DEFAULT_SCREEN_DPI); }
  HWND hwnd() const { return form->Handle(); }
  HWND list() const { return form->ListHandle(); }
  HWND bar() const { return form->StatusHandle(); }
  LRESULT Send(HWND to, UINT message, WPARAM w = 0, LPARAM l = 0) {
    return SendMessageW(to, message, w, l);
  }
  // Each row gets a caption and four sub-items, the last one empty, so the five columns are
  // covered and a test can fill the size itself.
  void AddRows(std::initializer_list<const char*> captions) {
    for (const char* caption : captions) {
      model.Append(caption);
      for (const char* sub : {"sub0", "sub1", "sub2", ""}) model.AppendSubItem(sub);
    }
  }
  // Reads the text back from the control, not from the model, so it proves that the model's change
  // reached the window. Column 0 is the caption and column k + 1 is sub-item k. Text beyond 255
  // characters would be cut.
  std::wstring Cell(int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    Send(list(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
  }
  POINT CellCentre(int row, int column) { return testing::CellCentre(list(), row, column); }
  void Click(HWND to, POINT at, UINT down = WM_LBUTTONDOWN) { testing::Click(app, to, at, down); }
  // The control keeps ownership of its font; only its description is copied. A control with no
  // font set gives a zeroed LOGFONTW, so a height check on it fails.
  LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(Send(control, WM_GETFONT)), sizeof font, &font);
    return font;
  }
  // Returns the panels' right edges, not their widths; -1 means the panel runs to the bar's right
  // end. The message returns the number of parts, which trims the four-entry buffer to the real
  // count.
  std::vector<int> Parts() {
    std::vector<int> edges(4, 0);
    edges.resize(static_cast<size_t>(
        Send(bar(), SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()))));
    return edges;
  }

  // The form is built from the three members above it, so it stands last: members go in reverse
  // order, and the sink and model outlive the window that uses them.
  RecordingSink sink;
  RowModel model;
  Application app;
  std::unique_ptr<MainForm> form;
};

TEST_F(Win32WindowTest, WindowIsBuiltFromTheLayoutAndStaysHiddenUntilShown) {
  ASSERT_TRUE(hwnd());
  EXPECT_FALSE(IsWindowVisible(hwnd()));
  EXPECT_EQ(WindowText(hwnd()), L"Pelmora");
  EXPECT_EQ(form->Caption(), "Pelmora");
  RECT client{};
  GetClientRect(hwnd(), &client);
  EXPECT_EQ(client.right, Scaled(692));
  EXPECT_EQ(client.bottom, Scaled(345));
  // WS_OVERLAPPEDWINDOW is several bits together, so the masked value is compared with the whole
  // set; a plain truth test would pass with only one of them present.
  const LONG_PTR style = GetWindowLongPtrW(hwnd(), GWL_STYLE);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(GetClassLongPtrW(hwnd(), GCLP_HICON)) << "the program's icon";

  // The list: report view, one row selected at a time, selection hidden without the focus,
  // whole-row selection, no editing, clickable headers that never sort, no grid or check boxes.
  const LONG_PTR listStyle = GetWindowLongPtrW(list(), GWL_STYLE);
  // The view kind is a field of the style, not a flag, so it is masked out and compared; the other
  // styles are single bits.
  EXPECT_EQ(listStyle & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_TRUE(listStyle & LVS_SINGLESEL);
  EXPECT_FALSE(listStyle & (LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOSORTHEADER |
                            LVS_SORTASCENDING | LVS_SORTDESCENDING | LVS_NOCOLUMNHEADER));
  const LRESULT extended = Send(list(), LVM_GETEXTENDEDLISTVIEWSTYLE);
  EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
  EXPECT_FALSE(extended & (LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES));

  struct ColumnCase {
    const wchar_t* caption;
    int width;
    int format;
  } columns[] = {
      {L"メールボックス", 200, LVCFMT_LEFT},  {L"フォルダ名", 110, LVCFMT_LEFT},
      {L"フォルダ数", 100, LVCFMT_RIGHT},     {L"ファイル数", 100, LVCFMT_RIGHT},
      {L"ファイルサイズ", 150, LVCFMT_RIGHT},
  };
  // This must stop the test on a mismatch, because the loop below indexes exactly five expected
  // columns.
  ASSERT_EQ(form->ListView1().ColumnCount(), 5);
  for (int i = 0; i < 5; ++i) {
    wchar_t text[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = text;
    column.cchTextMax = 64;
    ASSERT_TRUE(Send(list(), LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(std::wstring(text), columns[i].caption) << i;
    EXPECT_EQ(column.cx, Scaled(columns[i].width)) << i;
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, columns[i].format) << i;
    EXPECT_EQ(form->ListView1().ColumnWidth(i), Scaled(columns[i].width)) << i;
  }

  // The window font: 16 pixels at 96 dpi, a monospaced Japanese face; the status bar keeps the
  // system's status font.
  const LOGFONTW font = FontOf(list());
  // A negative height asks for the character height without the internal leading, so 16 pixels at
  // 96 dpi is stored as -16.
  EXPECT_EQ(font.lfHeight, -Scaled(16));
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_FALSE(font.lfItalic);
  const std::wstring face = font.lfFaceName;
  EXPECT_TRUE(face == L"ＭＳ ゴシック" || face == L"MS Gothic" || face == L"IPAGothic" ||
              face == L"IPAゴシック")
      << Narrow(face);
  // Different font handles show that the window font was not passed on to the status bar.
  EXPECT_NE(Send(bar(), WM_GETFONT), Send(list(), WM_GETFONT));

  // The status bar: a size grip, two panels, both lowered, the last reaching the right edge.
  EXPECT_TRUE(GetWindowLongPtrW(bar(), GWL_STYLE) & SBARS_SIZEGRIP);
  // The last panel's edge is -1 although its stored width is 50, as the loop below checks: the
  // width is kept but the panel is stretched to the bar's end.
  EXPECT_EQ(Parts(), (std::vector<int>{Scaled(50), -1}));
  for (int panel = 0; panel < 2; ++panel) {
    // The high word holds the drawing type. With neither the no-border nor the pop-out bit, the
    // panel is drawn lowered, which is the default.
    EXPECT_EQ(HIWORD(Send(bar(), SB_GETTEXTLENGTHW, panel)) & (SBT_NOBORDERS | SBT_POPOUT), 0);
    EXPECT_EQ(form->StatusBar1().PanelWidth(panel), Scaled(50));
  }
  RECT barRect{}, listRect{};
  GetWindowRect(bar(), &barRect);
  GetWindowRect(list(), &listRect);
  // GetWindowRect gives screen coordinates. Mapping the rectangle as two points brings both
  // corners into the form's client area, where they can be compared with the layout.
  MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&barRect), 2);
  MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&listRect), 2);
  EXPECT_EQ(barRect.bottom, Scaled(345));
  EXPECT_EQ(barRect.right - barRect.left, Scaled(692));
  EXPECT_GE(barRect.bottom - barRect.top, Scaled(19));
  EXPECT_EQ(listRect.top, 0);
  EXPECT_EQ(listRect.bottom, barRect.top) << "the list fills what the status bar leaves";
  EXPECT_EQ(listRect.right - listRect.left, Scaled(692));

  // The timer: stored off, one second until set.
  EXPECT_FALSE(form->Timer1().Enabled());
  EXPECT_EQ(form->Timer1().Interval(), 1000);
}

TEST_F(Win32WindowTest, MenusCarryTheLayoutsCaptionsAndCommands) {
  struct Item {
    const wchar_t* caption;  // empty: a separator
    Event event;
  };
  struct MenuCase {
    const wchar_t* caption;
    std::vector<Item> items;
  } menus[] = {
      {L"ファイル(&F)",
       {{L"フォルダを開く(&O)", Event::kOpenFolder1Click},
        {L"", Event::kNone},
        {L"終了(&X)", Event::kExit1Click}}},
      {L"表示(&V)", {{L"更新(&R)", Event::kRefresh1Click}}},
      {L"ヘルプ(&H)", {{L"Pelmora v1.30", Event::kNone}}},
  };
  // An ASSERT inside this lambda leaves only the lambda, so a wrong item count in one menu does
  // not stop the checks of the others.
  auto check = [](HMENU menu, const std::vector<Item>& items) {
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      wchar_t text[64] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      EXPECT_EQ(std::wstring(text), items[i].caption);
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
      GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
      const bool separator = *items[i].caption == L'\0';
      EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, separator);
      // A separator has no command, so its state and id are not looked at.
      if (separator) continue;
      EXPECT_FALSE(info.fState & MFS_DISABLED) << "every item starts enabled";
      // The id is mapped back to an event, so the check holds whatever numbers the ids have. The
      // version item is enabled but maps to kNone.
      EXPECT_EQ(CommandEvent(info.wID), items[i].event);
    }
  };
  const HMENU menuBar = GetMenu(hwnd());
  ASSERT_EQ(GetMenuItemCount(menuBar), 3);
  for (int i = 0; i < 3; ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(menuBar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), menus[i].caption);
    check(GetSubMenu(menuBar, i), menus[i].items);
  }
  check(form->PopupMenu(), {{L"フォルダを開く(&O)", Event::kOpenFolder2Click}});

  // The two open-folder items are the ones their owner switches.
  form->OpenFolder1().SetEnabled(false);
  // The two items share a caption but not a state: disabling the main menu's item must leave the
  // popup's enabled, and the other way round. Both the object's answer and the real menu's grey
  // flag are checked.
  EXPECT_FALSE(form->OpenFolder1().Enabled());
  EXPECT_TRUE(GetMenuState(GetSubMenu(menuBar, 0), 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(form->OpenFolder2().Enabled());
  form->OpenFolder2().SetEnabled(false);
  EXPECT_TRUE(GetMenuState(form->PopupMenu(), 0, MF_BYPOSITION) & MF_GRAYED);
  form->OpenFolder1().SetEnabled(true);
  EXPECT_FALSE(GetMenuState(GetSubMenu(menuBar, 0), 0, MF_BYPOSITION) & MF_GRAYED);
}

TEST_F(Win32WindowTest, RowsKeepTheirOrderAndShowSubItemKInColumnKPlusOne) {
  // The captions are out of alphabetical order so that any sorting would show, and the full-width
  // letter tests the conversion from UTF-8 and back.
  AddRows({"b", "a", "ｃ"});
  auto& rows = form->ListView1();
  // Sub-item 3 shows in column 4, so the new size is read back below as Cell(1, 4).
  model.SetSubItem(1, kSizeItem, "1,234");
  ASSERT_EQ(Send(list(), LVM_GETITEMCOUNT), 3);
  EXPECT_EQ(Cell(0, 0), L"b");
  EXPECT_EQ(Cell(1, 0), L"a");
  EXPECT_EQ(Cell(2, 0), L"ｃ");
  EXPECT_EQ(Cell(1, 1), L"sub0");
  EXPECT_EQ(Cell(1, 3), L"sub2");
  EXPECT_EQ(Cell(1, 4), L"1,234");
  EXPECT_EQ(model.SubItemCount(1), 4);
  EXPECT_EQ(model.SubItem(1, 3), "1,234");
  EXPECT_EQ(model.Caption(2), "ｃ");

  // A header click does not sort.
  const auto header = reinterpret_cast<HWND>(Send(list(), LVM_GETHEADER));
  RECT first{};
  Send(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  // The header is a window of its own inside the list, so the click goes to it in its own client
  // coordinates.
  Click(header, {(first.left + first.right) / 2, (first.top + first.bottom) / 2});
  EXPECT_EQ(Cell(0, 0), L"b");
  EXPECT_EQ(Cell(1, 0), L"a");

  // A click in any column selects the whole row; another click moves the one selection.
  Click(list(), CellCentre(1, 3));
  EXPECT_EQ(rows.SelCount(), 1);
  EXPECT_EQ(rows.Selected(), 1);
  Click(list(), CellCentre(2, 4));
  EXPECT_EQ(rows.SelCount(), 1);
  EXPECT_EQ(rows.Selected(), 2);
  // Row -1 stands for no row, both when selecting and when reading the selection.
  rows.Select(-1);
  EXPECT_EQ(rows.SelCount(), 0);
  EXPECT_EQ(rows.Selected(), -1);

  model.Clear();
  EXPECT_EQ(Send(list(), LVM_GETITEMCOUNT), 0);
  EXPECT_EQ(rows.SelCount(), 0);
}

TEST_F(Win32WindowTest, FirstShowFiresFormShowWhileStillHiddenAndOnlyOnce) {
  std::vector<bool> visibleAt;
  // Visibility is noted at the moment of the event. The single false expected below shows both
  // that the event came once and that the window was still hidden then.
  sink.on = [&](Event e) {
    if (e == Event::kFormShow) visibleAt.push_back(IsWindowVisible(hwnd()) != FALSE);
  };
  form->Show();
  EXPECT_EQ(visibleAt, std::vector<bool>{false});
  EXPECT_TRUE(IsWindowVisible(hwnd()));
  EXPECT_EQ(GetFocus(), list()) << "the list takes the focus when the window is activated";
  EXPECT_EQ(sink.Count(Event::kStatusBar1Resize), 1) << "the bar's first size comes before";
  // The resize comes first of all events, so a FormShow handler can already rely on the bar's
  // size.
  EXPECT_EQ(sink.events.front(), Event::kStatusBar1Resize);
  form->Show();
  EXPECT_EQ(sink.Count(Event::kFormShow), 1);
}

TEST_F(Win32WindowTest, TheStartersMaximisedRequestShowsTheWindowMaximised) {
  app.SetShowCommand(ShowCommandFor(SW_SHOWMAXIMIZED));
  // Set before the first show, so that maximising has a normal position to keep. The placement's
  // normal rectangle is read because the window's current one is the maximised one.
  form->SetLeft(30);
  form->Show();
  EXPECT_TRUE(IsZoomed(hwnd()));
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(hwnd(), &placement);
  EXPECT_EQ(placement.rcNormalPosition.left, 30) << "the stored rectangle is the one restored";
  EXPECT_EQ(ShowCommandFor(SW_SHOWMINNOACTIVE), SW_SHOWMINNOACTIVE);
  // A request to hide, or one that names no particular state, falls back to a normal window; the
  // minimised one passes through unchanged.
  EXPECT_EQ(ShowCommandFor(SW_HIDE), SW_SHOWNORMAL);
  EXPECT_EQ(ShowCommandFor(SW_SHOWDEFAULT), SW_SHOWNORMAL);
}

TEST_F(Win32WindowTest, ResizingLaysOutTheBarAndTheListAndReportsTheBarsNewSize) {
  form->Show();
  // Showing the window fires a resize of its own, so the record is cleared to count only what the
  // width change causes.
  sink.events.clear();
  form->SetWidth(form->Width() + 100);
  EXPECT_EQ(sink.Count(Event::kStatusBar1Resize), 1);
  RECT client{}, barRect{};
  GetClientRect(hwnd(), &client);
  GetWindowRect(bar(), &barRect);
  EXPECT_EQ(form->StatusBar1().Width(), client.right);
  // The frame keeps its thickness, so 100 more pixels outside are 100 more in the client area: 692
  // becomes 792 at 96 dpi.
  EXPECT_EQ(barRect.right - barRect.left, Scaled(692) + 100);
  form->SetHeight(form->Height() + 50);
  RECT listRect{};
  GetWindowRect(list(), &listRect);
  // The client rectangle was read before the window grew taller, hence the added 50. The bar keeps
  // its height, so the list takes up the whole gain.
  EXPECT_EQ(listRect.bottom - listRect.top, client.bottom + 50 - (barRect.bottom - barRect.top));
  EXPECT_EQ(sink.Count(Event::kStatusBar1Resize), 1) << "a taller window leaves the bar's size";

  // Panel widths as their owner sets them; one narrower than nothing shows as nothing.
  form->StatusBar1().SetPanelWidth(0, 200);
  EXPECT_EQ(Parts(), (std::vector<int>{200, -1}));
  // The stored width and the drawn edge part ways here: the owner reads back -20 while the control
  // gets an edge of 0.
  form->StatusBar1().SetPanelWidth(0, -20);
  EXPECT_EQ(Parts(), (std::vector<int>{0, -1}));
  EXPECT_EQ(form->StatusBar1().PanelWidth(0), -20);
  form->StatusBar1().SetPanelText(0, "C:\\データ\\");
  EXPECT_EQ(form->StatusBar1().PanelText(0), "C:\\データ\\");
  // The low word is the text's length in UTF-16 units: C, colon, backslash, three kana and a
  // backslash make 7, against 13 bytes in UTF-8.
  EXPECT_EQ(LOWORD(Send(bar(), SB_GETTEXTLENGTHW, 0)), 7);
}

TEST_F(Win32WindowTest, ANewDensityScalesWindowColumnsPanelsAndFont) {
  form->Show();
  const int before = form->Dpi();
  const int after = before * 3 / 2;
  // One column is moved off its layout width, to show that a new density scales the current width
  // and does not return to the layout: 120 times 3/2 is 180.
  form->ListView1().SetColumnWidth(1, 120);
  sink.events.clear();
  // The window must take this rectangle as it is, without scaling its old size, so 1000 by 600 is
  // expected at any density.
  RECT suggested{10, 20, 10 + 1000, 20 + 600};
  Send(hwnd(), WM_DPICHANGED, MAKEWPARAM(after, after), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(form->Dpi(), after);
  RECT r{};
  GetWindowRect(hwnd(), &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, 1000);
  EXPECT_EQ(r.bottom - r.top, 600);
  // Going from 96 to 144 dpi, the untouched column grows from 200 to 300, the panel from 50 to 75
  // and the font from 16 to 24 pixels.
  EXPECT_EQ(form->ListView1().ColumnWidth(0), MulDiv(200, after, 96));
  EXPECT_EQ(form->ListView1().ColumnWidth(1), 180);
  EXPECT_EQ(form->StatusBar1().PanelWidth(1), MulDiv(50, after, 96));
  EXPECT_EQ(FontOf(list()).lfHeight, -MulDiv(16, after, 96));
  // Only a minimum is asked for, since one density change may lay out the bar more than once.
  EXPECT_GE(sink.Count(Event::kStatusBar1Resize), 1);
  RECT client{}, barRect{};
  GetClientRect(hwnd(), &client);
  GetWindowRect(bar(), &barRect);
  EXPECT_EQ(barRect.right - barRect.left, client.right);
  EXPECT_GE(barRect.bottom - barRect.top, MulDiv(19, after, 96));
}

// The window's own icons are drawn for its density, the large one (Alt+Tab) and the small one
// (title bar, taskbar), and drawn again at a new one: 32 and 16 pixels at 96 dpi.
TEST_F(Win32WindowTest, TheWindowsIconsAreLoadedForItsDensityAndAgainWhenItChanges) {
  // GetIconInfo hands out new bitmaps that the caller must delete, while the icon stays the
  // window's. A monochrome icon has no colour bitmap, so the mask is measured. A missing icon
  // counts as width 0 and fails the comparison.
  const auto width = [](HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return static_cast<int>(bitmap.bmWidth);
  };
  const auto shown = [this](WPARAM which) {
    return reinterpret_cast<HICON>(Send(hwnd(), WM_GETICON, which));
  };
  form->Show();
  const int before = form->Dpi();
  EXPECT_EQ(shown(ICON_BIG), form->Icon(false));
  EXPECT_EQ(shown(ICON_SMALL), form->Icon(true));
  EXPECT_EQ(width(shown(ICON_BIG)), MulDiv(32, before, 96));
  EXPECT_EQ(width(shown(ICON_SMALL)), MulDiv(16, before, 96));

  // Doubling the density makes the expected sizes clearly different: from 96 to 192 dpi, 32
  // becomes 64 and 16 becomes 32.
  const int after = before * 2;
  RECT suggested{10, 20, 10 + 1000, 20 + 600};
  Send(hwnd(), WM_DPICHANGED, MAKEWPARAM(after, after), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(width(shown(ICON_BIG)), MulDiv(32, after, 96));
  EXPECT_EQ(width(shown(ICON_SMALL)), MulDiv(16, after, 96));
}

TEST_F(Win32WindowTest, MenusFireTheirEventsBeforeTheyOpen) {
  form->Show();
  // The File menu's drop-down, and only that one, fires File1Click.
  const HMENU menuBar = GetMenu(hwnd());
  // The message Windows sends before a drop-down opens is sent directly, so no menu appears and no
  // modal loop starts.
  for (int i = 0; i < 3; ++i) {
    Send(hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(menuBar, i)), i);
  }
  EXPECT_EQ(sink.Count(Event::kFile1Click), 1);

  struct Case {
    LPARAM position;  // where the gesture happened; -1: the keyboard's context-menu key
    bool choose;      // choose the item, or leave the menu
  } cases[] = {
      {.position = MAKELPARAM(-1, -1), .choose = false},
      {.position = MAKELPARAM(0, 0), .choose = true},
  };
  for (const Case& c : cases) {
    POINT expected{0, 0};
    ClientToScreen(list(), &expected);
    LPARAM position = c.position;
    // The keyboard case has no mouse position, so the menu is expected at the list's top-left
    // corner. The other case's 0,0 is only a placeholder: it is replaced by a point 30 right of
    // and 40 below that corner, in screen coordinates.
    if (position != MAKELPARAM(-1, -1)) {
      expected.x += 30;
      expected.y += 40;
      position = MAKELPARAM(expected.x, expected.y);
    }
    sink.events.clear();
    // Starts as true so that the check below also fails when the popup event never comes.
    bool menuShownAtPopup = true;
    sink.on = [&](Event e) {
      if (e == Event::kPopupMenu1Popup) menuShownAtPopup = FindThreadWindow(L"#32768") != nullptr;
    };
    RECT shown{-1, -1, -1, -1};
    // Set up before the message is sent, because that call does not return until the menu closes.
    // The step returns false until the menu window exists, then notes its place and ends it.
    ModalWatcher watcher([&] {
      const HWND menu = FindThreadWindow(L"#32768");
      if (!menu) return false;
      GetWindowRect(menu, &shown);
      if (c.choose) {
        // The keys are posted so that the menu's own loop handles them after this step: Down
        // highlights the first item and Enter chooses it.
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
      } else {
        EndMenu();
      }
      return true;
    });
    Send(list(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list()), position);
    // Gives the chosen item's command time to arrive after the menu has closed, before the events
    // are counted.
    PumpFor(app, 100);
    EXPECT_TRUE(watcher.done());
    EXPECT_FALSE(menuShownAtPopup);
    // Stops here on an empty record, since front() needs at least one event.
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.front(), Event::kPopupMenu1Popup);
    EXPECT_EQ(shown.left, expected.x);
    EXPECT_EQ(shown.top, expected.y);
    EXPECT_EQ(sink.Count(Event::kOpenFolder2Click), c.choose ? 1 : 0);
  }
}

TEST_F(Win32WindowTest, CommandsDoubleClickAndTimerReachTheSink) {
  form->Show();
  AddRows({"a", "b"});
  sink.events.clear();
  // Every entry of the command table fires its own event and nothing else; kNone entries none.
  for (const layout::Menu* menu :
       {&layout::kMainMenu[0], &layout::kMainMenu[1], &layout::kMainMenu[2], &layout::kPopupMenu}) {
    for (int i = 0; i < menu->count; ++i) {
      const Event event = menu->items[i].event;
      // The sink only records, so the exit command leaves the window open for the entries after
      // it. Comparing the whole event list catches extra events as well as missing ones.
      PostMessageW(hwnd(), WM_COMMAND, CommandId(event), 0);
      PumpFor(app, 20);
      EXPECT_EQ(sink.events,
                event == Event::kNone ? std::vector<Event>{} : std::vector<Event>{event})
          << menu->items[i].caption;
      sink.events.clear();
    }
  }

  // A double-click on a row and on the blank area below the rows.
  const POINT row = CellCentre(1, 2);
  Click(list(), row, WM_LBUTTONDBLCLK);
  // 200 pixels below the second row's centre lies past the two rows, so this click hits no item
  // and must still count.
  Click(list(), {row.x, row.y + 200}, WM_LBUTTONDBLCLK);
  EXPECT_EQ(sink.Count(Event::kListView1DblClick), 2);

  // The timer ticks at its interval until switched off; its owner switches it off at the tick.
  sink.events.clear();
  // Switching off from inside the tick is the case to prove: the 300 ms pumped afterwards would
  // hold about six more ticks of 50 ms.
  sink.on = [&](Event e) {
    if (e == Event::kTimer1Timer) form->Timer1().SetEnabled(false);
  };
  form->Timer1().SetInterval(50);
  form->Timer1().SetEnabled(true);
  EXPECT_TRUE(PumpUntil(app, [&] { return sink.Count(Event::kTimer1Timer) == 1; }));
  PumpFor(app, 300);
  EXPECT_EQ(sink.Count(Event::kTimer1Timer), 1);
}

TEST_F(Win32WindowTest, CloseRunsTheCloseQueryAndEndsTheLoopOnlyWhenAllowed) {
  form->Show();
  sink.allowClose = false;
  PostMessageW(hwnd(), WM_CLOSE, 0, 0);
  PumpFor(app, 50);
  EXPECT_EQ(sink.closeQueries, 1);
  EXPECT_TRUE(IsWindow(hwnd()));
  EXPECT_FALSE(app.Terminated());
  // The end-of-session question goes through the same close query, so the count rises to 2 and the
  // refusal becomes the message's result.
  EXPECT_FALSE(Send(hwnd(), WM_QUERYENDSESSION)) << "log-off answered with the refusal";
  EXPECT_EQ(sink.closeQueries, 2);

  sink.allowClose = true;
  EXPECT_TRUE(Send(hwnd(), WM_QUERYENDSESSION));
  // Kept aside because the form's own handle becomes null on closing, and IsWindow needs the old
  // value.
  const HWND window = hwnd();
  form->Close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(form->Handle(), nullptr);
  // The quit message has to be taken from the queue before Terminated() turns true.
  PumpFor(app, 20);
  EXPECT_TRUE(app.Terminated()) << "closing the main window posts the quit message";
  // What is left of the closed window is safe to call.
  EXPECT_EQ(form->ListView1().SelCount(), 0);
  form->StatusBar1().SetPanelText(0, "x");
  form->Timer1().SetEnabled(true);
}

TEST_F(Win32WindowTest, ErrorBoxShowsTheTextUnderTheTitleWithErrorIconAndOk) {
  form->Show();
  app.SetTitle("Pelmora");
  BoxTexts texts;
  HWND owner = nullptr;
  bool errorIcon = false;
  // ShowError blocks until the box is closed, so the box is examined and dismissed from this step.
  // Until the box is found the step returns false and is tried again.
  ModalWatcher watcher([&] {
    const HWND box = FindThreadWindow(L"#32770", L"Pelmora");
    if (!box) return false;
    texts = MessageBoxTexts(box);
    owner = GetWindow(box, GW_OWNER);
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) -> BOOL {
          const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
          // LoadIconW returns the same shared handle for a system icon each time, so comparing
          // handles is enough to recognise it.
          if (icon && icon == LoadIconW(nullptr, IDI_ERROR)) *reinterpret_cast<bool*>(found) = true;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&errorIcon));
    // Posted, not sent, so the box closes only after this step has finished reading it.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  app.ShowError("指定されたパスが見つかりません.");
  ASSERT_TRUE(watcher.done());
  EXPECT_EQ(texts.message, std::vector<std::wstring>{L"指定されたパスが見つかりません."});
  EXPECT_EQ(texts.buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(owner, hwnd());
  EXPECT_TRUE(errorIcon);
}

TEST_F(Win32WindowTest, AnErrorEscapingAMessageIsShownAndTheLoopGoesOn) {
  form->Show();
  app.SetTitle("Pelmora");
  sink.on = [](Event e) {
    // The error is thrown from inside the handling of a window message, so it has to be caught
    // before it reaches the pump in this test.
    if (e == Event::kRefresh1Click) throw Error("データフォルダが見つかりません");
  };
  std::wstring shown;
  ModalWatcher watcher([&] {
    const HWND box = FindThreadWindow(L"#32770", L"Pelmora");
    if (!box) return false;
    shown = FirstMessage(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  PostMessageW(hwnd(), WM_COMMAND, CommandId(tk::Event::kRefresh1Click), 0);
  PostMessageW(hwnd(), WM_COMMAND, CommandId(tk::Event::kExit1Click), 0);
  // The condition is looked at only when ProcessMessages has returned, so the box is closed and
  // its text stored by then. The exit event shows that the message after the failing one was still
  // handled.
  EXPECT_TRUE(PumpUntil(app, [&] { return sink.Count(Event::kExit1Click) == 1; }));
  // The thrown text has no full stop; the one expected here is added on the way to the box.
  EXPECT_EQ(shown, L"データフォルダが見つかりません.");
}

TEST_F(Win32WindowTest, HandOversAreServedInPumpsAndModalLoopsAndTheLoopEndsAtTheQuitMessage) {
  form->Show();
  // In a pump.
  std::atomic<int> ran{0};
  std::thread worker([&] { HandOver::Main().Synchronize([&] { ++ran; }); });
  // Pumping comes before the join because this thread serves the request; while it sat in join,
  // nothing would.
  EXPECT_TRUE(PumpUntil(app, [&] { return ran == 1; }));
  worker.join();

  // Inside a message box's own loop: the box closes only once the request has run there.
  app.SetTitle("Pelmora");
  std::thread second([&] { HandOver::Main().Synchronize([&] { ++ran; }); });
  ModalWatcher watcher([&] {
    const HWND box = FindThreadWindow(L"#32770", L"Pelmora");
    // Holding the box open until the count is 2 means the request can only have been served by the
    // box's own loop. If that loop did not serve it, the box would never close.
    if (!box || ran < 2) return false;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  app.ShowError("x");
  EXPECT_EQ(ran, 2);
  second.join();

  // The quit message is queued before Run() starts, so Run() finds it and returns instead of
  // waiting for input.
  PostQuitMessage(0);
  app.Run();
  EXPECT_TRUE(app.Terminated());
}

TEST(Win32Timer, ATimerTheSystemRefusesIsReportedOff) {
  // A window that is gone can own no timer.
  const HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(gone);
  DestroyWindow(gone);
  Timer timer;
  timer.Attach(gone);
  timer.SetInterval(50);
  try {
    timer.SetEnabled(true);
    // Reached only when no error was thrown, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "タイマーを取得できません");
  }
  // After the refusal the timer must not claim to be running, so its state has to follow the
  // system's answer and not the request.
  EXPECT_FALSE(timer.Enabled());
}

}  // namespace
}  // namespace pelmora::win32
