// The plot tool window driven through real mouse events and commands on the
// offscreen platform: toolbar, mouse modes, zoom rules, locks, marker
// read-outs, close box, pop-up menu.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "core/numbers.h"
#include "platform/gui/save_dialog.h"
#include "platform/text.h"
#include "tests/support/child_toolbar.h"
#include "tests/plots/windows/tool_window/tool_fixture.h"

namespace {

using namespace tool_test;
using A = hooks::MouseAction;
using W = CWPlot2DToolWndw;

TEST_F(ToolWindowTest, ToolbarOfEachKindWithTooltipsAndPressedMode) {
  struct Case {
    int32_t kind;
    std::vector<uint32_t> ids;  // 0: separator
  };
  const Case cases[] = {
      {0, {40034, 0, 40035, 40036, 40037, 40041, 40038, 40039, 0, 40047, 40048}},
      {1, {40034, 0, 40035, 40036, 40037, 40041, 40038, 40039, 0, 40047, 40048}},
      {2, {40034, 0, 40035, 40041, 40038, 0, 40047, 40048}},
      {3, {40034, 0, 40035, 40041, 40038, 0, 40047, 40048}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Make(c.kind);
    const auto buttons = window_->ToolbarButtons();
    ASSERT_EQ(buttons.size(), c.ids.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i].id, c.ids[i]);
      EXPECT_EQ(buttons[i].separator, c.ids[i] == 0);
    }
    EXPECT_TRUE(window_->IsButtonPressed(40034));
    EXPECT_FALSE(window_->IsButtonPressed(40035));
    // The real toolbar of the sub-window shows the same, pressed as the
    // window says.
    const std::wstring title = c.kind == 0 ? L"Time Domain" : L"Spectrum";
    QToolBar* bar = lv_test::ChildToolbar(title);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    EXPECT_EQ(bar->actions().size(), static_cast<qsizetype>(c.ids.size()));
    EXPECT_TRUE(lv_test::ChildToolChecked(title, 40034));
    EXPECT_FALSE(lv_test::ChildToolChecked(title, 40035));
    // The off-screen bitmap is the whole client area, right of the toolbar.
    const lv::Size client = window_->Window()->ClientSize();
    EXPECT_GT(window_->Window()->ToolbarWidth(), 0);
    EXPECT_EQ(window_->OffScreenBitmap().Width(), client.cx);
    EXPECT_EQ(window_->OffScreenBitmap().Height(), client.cy);
    EXPECT_EQ(window_->LastFrame().Width(), client.cx);
    window_.reset();
    Pump();
  }
  // The buttons of toolbar 216, top to bottom; each tooltip adds the key.
  Make(0);
  const std::vector<std::wstring> names{L"Location Tool", L"Vertical Axis Zoom Tool",
                                        L"Horizontal Axis Zoom Tool", L"Both Axes Zoom Tool",
                                        L"Axes Limits...", L"Lock Vertical Axis Scale",
                                        L"Lock Horizontal Axis Scale", L"Marker On/Off", L"Place Marker"};
  EXPECT_EQ(lv_test::ChildToolNames(L"Time Domain"), names);
  EXPECT_EQ(lv_test::ChildToolTips(L"Time Domain"),
            (std::vector<std::wstring>{L"Location Tool (Ctrl+1)", L"Vertical Axis Zoom Tool (Ctrl+2)",
                                       L"Horizontal Axis Zoom Tool (Ctrl+3)", L"Both Axes Zoom Tool (Ctrl+4)",
                                       L"Axes Limits... (Ctrl+L)", L"Lock Vertical Axis Scale (Ctrl+Shift+V)",
                                       L"Lock Horizontal Axis Scale (Ctrl+Shift+H)", L"Marker On/Off (Ctrl+M)",
                                       L"Place Marker (Ctrl+Shift+M)"}));
}

// The buttons are named in the accessibility tree by their commands, and
// the right-click menu is a real menu with named items.
TEST_F(ToolWindowTest, ToolbarButtonsAndPopupMenuAreInTheAccessibilityTreeByName) {
  for (int32_t kind : {0, 3}) {
    SCOPED_TRACE(kind);
    Make(kind);
    const std::wstring title = kind == 0 ? L"Time Domain" : L"Spectrum";
    const std::vector<std::wstring> found = lv_test::AccessibleButtonNames(lv_test::SubWindowTitled(title));
    for (const std::wstring& name : lv_test::ChildToolNames(title)) {
      EXPECT_NE(std::find(found.begin(), found.end(), name), found.end()) << lv::WideToUtf8(name);
    }
    EXPECT_EQ(lv_test::ChildToolNames(title).size(), kind == 0 ? 9u : 6u);
    Mouse(A::kPress, PlotPoint(0.5, 0.5), 2, 2);
    Mouse(A::kRelease, PlotPoint(0.5, 0.5), 2, 0);
    QMenu* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(tree, nullptr);
    std::vector<std::wstring> items;
    for (int i = 0; i < tree->childCount(); ++i) {
      if (tree->child(i)->role() != QAccessible::Separator) items.push_back(tree->child(i)->text(QAccessible::Name).toStdWString());
    }
    EXPECT_NE(std::find(items.begin(), items.end(), L"Copy Image"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), L"Memory 2 On"), items.end());
    for (const std::wstring& item : items) EXPECT_FALSE(item.empty());
    menu->close();
    window_.reset();
    Pump();
  }
}

// The same menu from the keyboard: the Menu key or Shift+F10 on the
// focused window, at the centre of its client area (spectrum: with the
// ACPR and power-in-band settings among its items).
TEST_F(ToolWindowTest, TheMenuKeyAndShiftF10OpenThePopupMenuAtTheCentre) {
  struct Case {
    int32_t kind;
    int32_t key;
    int32_t modifiers;
    const wchar_t* item;
  };
  for (const Case& c : {Case{0, lv::kKeyMenu, 0, L"Save Image..."}, Case{3, lv::kKeyF10, lv::kModShift, L"Save Image..."}}) {
    SCOPED_TRACE(c.kind);
    Make(c.kind);
    ASSERT_TRUE(hooks::SendKey(Id(), true, c.key, c.modifiers));
    QMenu* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    std::vector<std::wstring> items;
    for (QAction* a : menu->actions()) items.push_back(a->text().toStdWString());
    EXPECT_NE(std::find(items.begin(), items.end(), c.item), items.end());
    const lv::Size client = window_->Window()->ClientSize();
    QWidget* view = menu->parentWidget();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(menu->pos(), view->mapToGlobal(QPoint(client.cx / 2, client.cy / 2)));
    menu->close();
    window_.reset();
    Pump();
  }
}

// In a short window (eight arranged windows, or the default main window)
// the toolbar cannot show all its buttons: the rest are offered by its
// extension button, so the marker commands stay reachable.
TEST_F(ToolWindowTest, EveryToolbarCommandIsReachableInAShortWindow) {
  for (int32_t height : {460, 200, 120}) {
    SCOPED_TRACE(height);
    Make(0, lv::Rect{10, 10, 610, 10 + height});
    QToolBar* bar = lv_test::ChildToolbar(L"Time Domain");
    ASSERT_NE(bar, nullptr);
    QToolButton* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    std::vector<uint32_t> offered;
    if (more != nullptr && more->isVisible()) {
      // Its menu as a click opens it.
      QMenu* menu = more->menu();
      ASSERT_NE(menu, nullptr);
      menu->popup(more->mapToGlobal(QPoint(more->width(), 0)));
      Pump();
      EXPECT_TRUE(menu->isVisible());
      for (QAction* a : menu->actions()) offered.push_back(a->data().toUInt());
      menu->hide();
    }
    if (height < 300) {
      EXPECT_FALSE(offered.empty()) << "a short toolbar offers its last buttons";
    }
    for (const lv::ToolbarButton& b : window_->ToolbarButtons()) {
      if (b.separator) continue;
      QAction* a = lv_test::ChildToolAction(L"Time Domain", b.id);
      ASSERT_NE(a, nullptr);
      QWidget* button = bar->widgetForAction(a);
      const bool whole = button != nullptr && button->isVisible() && bar->rect().contains(button->geometry());
      EXPECT_TRUE(whole || std::find(offered.begin(), offered.end(), b.id) != offered.end())
          << b.id << " cannot be reached";
    }
    // The marker's own button works from wherever it is offered.
    QAction* place = lv_test::ChildToolAction(L"Time Domain", W::kCmdPlaceMarker);
    ASSERT_NE(place, nullptr);
    place->trigger();
    Pump();
    EXPECT_EQ(window_->MouseMode(), W::kModeMarker);
    EXPECT_TRUE(PumpUntil([&] { return lv_test::ChildToolChecked(L"Time Domain", W::kCmdPlaceMarker); }));
    window_.reset();
    Pump();
  }
}

TEST_F(ToolWindowTest, ToolbarButtonsChooseModesAndShowPressed) {
  Make(0);
  const std::pair<uint32_t, int32_t> modes[] = {
      {W::kCmdVerticalZoom, 1}, {W::kCmdHorizontalZoom, 2}, {W::kCmdBothZoom, 3}, {W::kCmdPlaceMarker, 4},
      {W::kCmdLocationTool, 0}};
  for (auto [id, mode] : modes) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(lv_test::ClickChildToolButton(L"Time Domain", id));
    Pump();
    EXPECT_EQ(window_->MouseMode(), mode);
    EXPECT_TRUE(window_->IsButtonPressed(id));
    // The real buttons show the window's mode: this one pressed, the other
    // tools not.
    for (auto [other, unused] : modes) {
      EXPECT_EQ(lv_test::ChildToolChecked(L"Time Domain", other), other == id) << other;
    }
  }
  // A lock is a toggle that the window keeps, not the button.
  ASSERT_TRUE(lv_test::ClickChildToolButton(L"Time Domain", W::kCmdLockVertical));
  Pump();
  EXPECT_FALSE(window_->yAutoScale);
  EXPECT_TRUE(lv_test::ChildToolChecked(L"Time Domain", W::kCmdLockVertical));
  ASSERT_TRUE(lv_test::ClickChildToolButton(L"Time Domain", W::kCmdLockVertical));
  Pump();
  EXPECT_TRUE(window_->yAutoScale);
  EXPECT_FALSE(lv_test::ChildToolChecked(L"Time Domain", W::kCmdLockVertical));
}

TEST_F(ToolWindowTest, ClicksInTheToolbarColumnOrTheMarginsChangeNothing) {
  Make(0);
  window_->SetMouseMode(W::kModeMarker);
  const double xMin = window_->xMin, xMax = window_->xMax, yMin = window_->yMin, yMax = window_->yMax;
  const lv::Rect& a = window_->plotArea;
  const lv::Point points[] = {
      {a.left - 3, a.top + 20},         // left margin
      {a.left + 20, a.bottom + 5},      // bottom margin
      {a.right + 2, a.top + 20},        // right margin
  };
  for (const lv::Point p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    Click(p);
    EXPECT_FALSE(window_->markerOn);
    EXPECT_EQ(window_->MouseMode(), W::kModeMarker);
  }
  // Zoom modes: no drag starts there.
  window_->SetMouseMode(W::kModeBothZoom);
  for (const lv::Point p : points) {
    Drag(p, PlotPoint(0.5, 0.5));
    EXPECT_FALSE(window_->ZoomActive());
    EXPECT_TRUE(window_->xAutoScale);
    EXPECT_TRUE(window_->yAutoScale);
  }
  EXPECT_EQ(window_->xMin, xMin);
  EXPECT_EQ(window_->xMax, xMax);
  EXPECT_EQ(window_->yMin, yMin);
  EXPECT_EQ(window_->yMax, yMax);
}

TEST_F(ToolWindowTest, HorizontalZoomKeepsTimeAndFrequencyValuesAndRoundsOthers) {
  struct Case {
    int32_t kind;
    int32_t xType;
    bool exact;
  };
  const Case cases[] = {{0, 0, true}, {3, 2, true}, {0, 6, false}, {3, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x type " << c.xType);
    Make(c.kind);
    window_->xAxisType = c.xType;
    window_->Redraw();
    Command(W::kCmdHorizontalZoom);
    const lv::Point from = PlotPoint(0.63, 0.4), to = PlotPoint(0.21, 0.6);
    double x0, y0, x1, y1;
    window_->PixelToData(from.x, from.y, x0, y0);
    window_->PixelToData(to.x, to.y, x1, y1);
    const double yMin = window_->yMin, yMax = window_->yMax;
    Mouse(A::kPress, from, 1, 1);
    EXPECT_TRUE(window_->ZoomActive());
    Mouse(A::kMove, to, 0, 1);
    // The tracking rectangle: the dragged x extent, a 3-pixel band below y0.
    EXPECT_EQ(window_->TrackingRect(), (lv::Rect{to.x, from.y, from.x + 1, from.y + 3}));
    Mouse(A::kRelease, to, 1, 0);
    EXPECT_FALSE(window_->ZoomActive());
    EXPECT_FALSE(window_->xAutoScale);
    EXPECT_TRUE(window_->yAutoScale);
    if (c.exact) {
      EXPECT_EQ(window_->xMin, x1);
      EXPECT_EQ(window_->xMax, x0);
    } else {
      double lo = x1, hi = x0;
      CWPlot2D::MakeNiceLimits(lo, hi, 0.0);
      EXPECT_EQ(window_->xMin, lo);
      EXPECT_EQ(window_->xMax, hi);
      EXPECT_LE(window_->xMin, x1);
      EXPECT_GE(window_->xMax, x0);
    }
    (void)yMin;
    (void)yMax;
    window_.reset();
    Pump();
  }
}

TEST_F(ToolWindowTest, VerticalZoomRulesByAxisType) {
  Make(3);  // dBm axis: step 10 when the span exceeds 45 dB
  Command(W::kCmdVerticalZoom);
  const lv::Point from = PlotPoint(0.5, 0.05), to = PlotPoint(0.52, 0.95);
  double x0, y0, x1, y1;
  window_->PixelToData(from.x, from.y, x0, y0);
  window_->PixelToData(to.x, to.y, x1, y1);
  ASSERT_GT(y0 - y1, 45.0);
  Mouse(A::kPress, from, 1, 1);
  Mouse(A::kMove, to, 0, 1);
  // A vertical zoom's rectangle: the y extent, a 3-pixel band right of x0.
  EXPECT_EQ(window_->TrackingRect(), (lv::Rect{from.x, from.y, from.x + 3, to.y + 1}));
  Mouse(A::kRelease, to, 1, 0);
  double lo = y1, hi = y0;
  CWPlot2D::MakeNiceLimits(lo, hi, 10.0);
  EXPECT_EQ(window_->yMin, lo);
  EXPECT_EQ(window_->yMax, hi);
  EXPECT_FALSE(window_->yAutoScale);
  EXPECT_TRUE(window_->xAutoScale);
}

TEST_F(ToolWindowTest, ZeroHeightVerticalZoomStillLocksWithNiceLimitsAroundTheValue) {
  Make(0);
  Command(W::kCmdVerticalZoom);
  const lv::Point p = PlotPoint(0.4, 0.3);
  double x, y;
  window_->PixelToData(p.x, p.y, x, y);
  Click(p);
  EXPECT_FALSE(window_->yAutoScale);
  EXPECT_LT(window_->yMin, window_->yMax);
  EXPECT_LE(window_->yMin, y);
  EXPECT_GE(window_->yMax, y);
  EXPECT_TRUE(std::isfinite(window_->yMin));
  EXPECT_TRUE(std::isfinite(window_->yMax));
}

TEST_F(ToolWindowTest, BothAxesZoomUsesBothRules) {
  Make(0);
  Command(W::kCmdBothZoom);
  const lv::Point from = PlotPoint(0.2, 0.2), to = PlotPoint(0.6, 0.7);
  double x0, y0, x1, y1;
  window_->PixelToData(from.x, from.y, x0, y0);
  window_->PixelToData(to.x, to.y, x1, y1);
  Mouse(A::kPress, from, 1, 1);
  Mouse(A::kMove, to, 0, 1);
  EXPECT_EQ(window_->TrackingRect(), (lv::Rect{from.x, from.y, to.x + 1, to.y + 1}));
  // The drag rectangle is drawn in the frame.
  EXPECT_EQ(window_->LastFrame().Pixel(from.x + 5, from.y), lv::MakeRgb(255, 255, 255));
  Mouse(A::kRelease, to, 1, 0);
  EXPECT_EQ(window_->xMin, x0);  // time axis: as dragged
  EXPECT_EQ(window_->xMax, x1);
  double lo = y1, hi = y0;
  CWPlot2D::MakeNiceLimits(lo, hi, 0.0);
  EXPECT_EQ(window_->yMin, lo);
  EXPECT_EQ(window_->yMax, hi);
  EXPECT_TRUE(window_->TrackingRect().IsEmpty());
}

TEST_F(ToolWindowTest, LockButtonsKeepLimitsWhileDataArrive) {
  Make(0);
  const double yMax = window_->yMax;
  Command(W::kCmdLockVertical);
  EXPECT_FALSE(window_->yAutoScale);
  EXPECT_TRUE(window_->IsButtonPressed(W::kCmdLockVertical));
  // Larger data arrive: the locked limits stay.
  std::vector<float> x(100), y(100);
  for (int i = 0; i < 100; ++i) {
    x[i] = static_cast<float>(i * 1e-7);
    y[i] = static_cast<float>(5.0 * std::sin(i * 0.3));
  }
  window_->SetDatasetData(x.data(), y.data(), 100, 1);
  window_->Redraw();
  EXPECT_EQ(window_->yMax, yMax);
  // Released: the next drawing auto-scales again.
  Command(W::kCmdLockVertical);
  EXPECT_TRUE(window_->yAutoScale);
  EXPECT_FALSE(window_->IsButtonPressed(W::kCmdLockVertical));
  EXPECT_GE(window_->yMax, 5.0 * 0.99);
  // The same for x.
  Command(W::kCmdLockHorizontal);
  EXPECT_FALSE(window_->xAutoScale);
  EXPECT_TRUE(window_->IsButtonPressed(W::kCmdLockHorizontal));
  Command(W::kCmdLockHorizontal);
  EXPECT_TRUE(window_->xAutoScale);
}

TEST_F(ToolWindowTest, CloseBoxOnlyHides) {
  Make(0);
  ASSERT_TRUE(hooks::UserClose(Id()));
  ASSERT_TRUE(PumpUntil([&] { return !window_->Window()->IsVisible(); }));
  EXPECT_TRUE(PumpUntil([&] { return !hooks::IsShown(Id()); }));
  EXPECT_NE(window_->Window(), nullptr);
  // Shown again it still works; an always-shown window ignores the close box.
  window_->Window()->Show(true);
  window_->alwaysShown = true;
  ASSERT_TRUE(PumpUntil([&] { return hooks::IsShown(Id()); }));
  ASSERT_TRUE(hooks::UserClose(Id()));
  Pump();
  EXPECT_TRUE(window_->Window()->IsVisible());
}

TEST_F(ToolWindowTest, LocationToolShowsTheValueWindowWhileHeld) {
  Make(3);
  const lv::Point p = PlotPoint(0.05, 0.5);
  Mouse(A::kPress, p, 1, 1);
  EXPECT_TRUE(window_->ValueWindow().IsVisible());
  EXPECT_EQ(window_->ValueWindow().xAxisType, 2);
  EXPECT_EQ(window_->ValueWindow().yAxisType, 13);
  // Near the left edge: right of the mouse.
  EXPECT_EQ(window_->ValueWindow().Geometry().left, p.x + 13);
  Mouse(A::kRelease, p, 1, 0);
  EXPECT_FALSE(window_->ValueWindow().IsVisible());
}

TEST_F(ToolWindowTest, MarkerPlacementAndReadOut) {
  Make(3);
  Command(W::kCmdPlaceMarker);
  const lv::Point p = PlotPoint(0.625, 0.5);
  double x, y;
  window_->PixelToData(p.x, p.y, x, y);
  Click(p);
  EXPECT_TRUE(window_->markerOn);
  EXPECT_EQ(window_->markerX, x);
  Command(W::kCmdMarkerOnOff);
  EXPECT_FALSE(window_->markerOn);
}

struct ReadOut {
  bool isX;
  int32_t type;
  double value;
  bool complex;
  const wchar_t* text;
};

TEST(ToolWindowReadOut, TextsByAxisType) {
  const ReadOut cases[] = {
      {true, 2, 2.5e6, false, L"2.500000 MHz"},
      {true, 2, 999.0, false, L"999 Hz"},
      {true, 2, 1000.0, false, L"1.000 kHz"},
      {true, 2, 2.45e9, false, L"2.450000000 GHz"},
      {true, 2, -3.5e6, false, L"-3.500000 MHz"},
      {true, 19, 3.14159, false, L"3.14 dB"},
      {false, 12, -3.456, false, L"-3.46 dB"},
      {false, 13, -20.0, false, L"-20.00 dBm"},
      {false, 14, 45.5, false, L"45.50 Deg"},
      {false, 17, 2.5, false, L"2.50 %"},
      {false, 18, 12.0, false, L"12.00 %"},
      {false, 18, 0.05, false, L"5.00e-02 %"},
      {false, 10, 0.0, true, L"(1.500e-01, j-2.000e+00)"},
  };
  for (const ReadOut& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.value);
    const std::wstring text = c.isX ? W::MarkerXText(c.type, c.value)
                                    : W::MarkerValueText(c.type, c.value, c.complex, 0.15f, -2.0f);
    EXPECT_EQ(text, c.text) << lv::WideToUtf8(text);
  }
  // Time axes and the SI prefix go through the shared formatters.
  wchar_t expected[64];
  FormatTimeWithUnits(1.25e-6, expected);
  EXPECT_EQ(W::MarkerXText(0, 1.25e-6), expected);
  EXPECT_EQ(W::MarkerValueText(1, 1.25e-6, false, 0, 0), expected);
  FormatWithSIPrefix(1500.0, expected);
  EXPECT_EQ(W::MarkerXText(6, 1500.0), expected);
  EXPECT_EQ(W::MarkerValueText(10, 1500.0, false, 0, 0), expected);
}

TEST_F(ToolWindowTest, RightClickOpensThePopupMenuWithItsChecks) {
  Make(0);
  window_->memoryShown[1] = true;
  Mouse(A::kPress, PlotPoint(0.5, 0.5), 2, 2);
  QMenu* menu = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
  QStringList texts;
  QAction* memory1 = nullptr;
  for (QAction* a : menu->actions()) {
    texts << (a->isSeparator() ? QStringLiteral("-") : (a->isChecked() ? QStringLiteral("[x] ") : QString()) + a->text());
    if (a->text() == QStringLiteral("Memory 1 On")) memory1 = a;
  }
  EXPECT_EQ(texts, (QStringList{"Copy Image", "Save Image...", "Print Image...", "-", "Save Formatted Data...", "-",
                                "[x] Screen Color Scheme", "Paper Color Scheme", "Show/Hide Toolbar", "-",
                                "[x] Lines On", "Symbols On", "-", "Save to Memory 1", "Memory 1 On",
                                "Save to Memory 2", "[x] Memory 2 On"}));
  ASSERT_NE(memory1, nullptr);
  memory1->trigger();
  menu->close();
  Pump();
  EXPECT_TRUE(window_->memoryShown[0]);
}

TEST_F(ToolWindowTest, MenuCommandsOfSchemesToolbarLinesAndMemories) {
  Make(0);
  Command(W::kCmdPaperScheme);
  EXPECT_TRUE(window_->PaperSchemeOn());
  EXPECT_FALSE(window_->ScreenSchemeOn());
  EXPECT_EQ(window_->backgroundColor, CWColorScheme::Paper().background);
  Command(W::kCmdScreenScheme);
  EXPECT_EQ(window_->backgroundColor, CWColorScheme::Screen().background);

  // Hiding the toolbar widens the client area (and the plot) by its width.
  const int32_t client = window_->Window()->ClientSize().cx;
  const int32_t toolbar = window_->Window()->ToolbarWidth();
  ASSERT_GT(toolbar, 0);
  EXPECT_TRUE(lv_test::ChildToolbar(L"Time Domain")->isVisible());
  Command(W::kCmdShowHideToolbar);
  EXPECT_FALSE(window_->ToolbarShown());
  EXPECT_EQ(window_->Window()->ToolbarWidth(), 0);
  EXPECT_EQ(window_->OffScreenBitmap().Width(), client + toolbar);
  EXPECT_FALSE(lv_test::ChildToolbar(L"Time Domain")->isVisible());
  Command(W::kCmdShowHideToolbar);
  EXPECT_EQ(window_->OffScreenBitmap().Width(), client);
  EXPECT_TRUE(lv_test::ChildToolbar(L"Time Domain")->isVisible());

  // Lines and symbols flip each dataset's own flag.
  window_->linesOn[3] = false;
  Command(W::kCmdLinesOn);
  EXPECT_FALSE(window_->linesOn[0]);
  EXPECT_TRUE(window_->linesOn[3]);
  Command(W::kCmdSymbolsOn);
  EXPECT_TRUE(window_->symbolsOn[0]);

  Command(W::kCmdSaveMemory1);
  EXPECT_TRUE(window_->memoryShown[0]);
  EXPECT_EQ(window_->GetMemoryPointCount(1), kPoints);
  Command(W::kCmdMemory1On);
  EXPECT_FALSE(window_->memoryShown[0]);
  Command(W::kCmdSaveMemory2);
  EXPECT_TRUE(window_->memoryShown[1]);

  // Clearing the data keeps the memories and draws the background only.
  window_->ClearData();
  EXPECT_FALSE(window_->hasData);
  EXPECT_EQ(window_->GetMemoryPointCount(2), kPoints);
}

}  // namespace

namespace {

using namespace tool_test;
using A = hooks::MouseAction;
using W = CWPlot2DToolWndw;

TEST_F(ToolWindowTest, CursorFollowsTheModeInsideThePlotArea) {
  Make(0);
  struct Case {
    uint32_t command;
    lv::CursorKind inside;
  };
  const Case cases[] = {{W::kCmdLocationTool, lv::CursorKind::kCross},
                        {W::kCmdVerticalZoom, lv::CursorKind::kSizeVertical},
                        {W::kCmdHorizontalZoom, lv::CursorKind::kSizeHorizontal},
                        {W::kCmdBothZoom, lv::CursorKind::kSizeAll}};
  for (const Case& c : cases) {
    Command(c.command);
    Mouse(A::kMove, PlotPoint(0.5, 0.5), 0, 0);
    EXPECT_EQ(window_->Window()->Cursor(), c.inside);
    Mouse(A::kMove, lv::Point{10, 10}, 0, 0);  // the toolbar column
    EXPECT_EQ(window_->Window()->Cursor(), lv::CursorKind::kArrow);
  }
  // Marker placement leaves the cursor as it is.
  Command(W::kCmdBothZoom);
  Mouse(A::kMove, PlotPoint(0.5, 0.5), 0, 0);
  Command(W::kCmdPlaceMarker);
  Mouse(A::kMove, PlotPoint(0.6, 0.5), 0, 0);
  EXPECT_EQ(window_->Window()->Cursor(), lv::CursorKind::kSizeAll);
}

TEST_F(ToolWindowTest, BoundingRectangleKeepsTheWindowInside) {
  Make(0);
  window_->SetBoundingRect(lv::Rect{0, 0, 600, 400});
  window_->Window()->MoveSize(lv::Rect{-50, -20, 750, 500});
  const lv::Rect g = window_->Window()->Geometry();
  EXPECT_GE(g.left, 0);
  EXPECT_GE(g.top, 0);
  EXPECT_LE(g.Width(), 600);
  EXPECT_LE(g.Height(), 400);
}

// A window maximized (as its title bar's double click does), then placed by
// its owner (Arrange windows) or restored by the user. Qt restores a
// maximized window to where it was before on the way to the owner's place;
// the owner, which keeps its window inside its bounding rectangle whenever
// the window moves, must never take that step (nor a new place with the old
// size) for where its window is. The window ends where the owner put it
// (or, restored by the user, where it was before), the owner's rectangle is
// the window's, and neither changes afterwards.
TEST_F(ToolWindowTest, AMaximizedWindowEndsWhereItsOwnerPutsIt) {
  const lv::Rect before{200, 100, 600, 500};  // where it was before it was maximized
  Make(0, before);
  QMdiSubWindow* sub = nullptr;
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* s = qobject_cast<QMdiSubWindow*>(w); s != nullptr && s->windowTitle() == QStringLiteral("Time Domain")) {
      sub = s;
    }
  }
  ASSERT_NE(sub, nullptr);
  const QSize area = sub->mdiArea()->viewport()->size();
  const lv::Rect bounds{0, 0, area.width(), area.height()};
  window_->SetBoundingRect(bounds);
  Pump();
  ASSERT_EQ(hooks::WidgetGeometry(Id()), before);
  struct Case {
    const char* what;
    lv::Rect placed;  // empty: the user restores it
  };
  // Elsewhere at the size it had before (its plot keeps its size: nothing
  // later tells the owner where the window is); the lower tile of two, as
  // wide as the plot area; the user's restore.
  const Case cases[] = {
      {"placed elsewhere at the size it had", {20, 30, 420, 430}},
      {"placed at a tile as wide as the plot area", {1, area.height() / 2 + 1, area.width() - 1, area.height() - 1}},
      {"restored by the user", {}},
  };
  auto said = [](const lv::Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.Width()) + " x " +
           std::to_string(r.Height());
  };
  lv::Rect was = before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sub->showMaximized();
    const lv::Rect maximized = hooks::WidgetGeometry(Id());
    ASSERT_TRUE(PumpUntil([&] { return window_->Window()->Geometry() == maximized; }, 30000))
        << "the owner never heard of the maximized window: it has " << said(window_->Window()->Geometry());
    const bool byUser = c.placed.IsEmpty();
    if (byUser) {
      sub->showNormal();
    } else {
      window_->Window()->MoveSize(c.placed);
    }
    // The owner takes what the window told it at once, before the GUI
    // thread serves anything more: a plot thread on another core does so.
    lv::DispatchWindowMessages();
    const lv::Rect expected = byUser ? was : c.placed;
    auto settled = [&] {
      return !sub->isMaximized() && hooks::WidgetGeometry(Id()) == expected && window_->Window()->Geometry() == expected;
    };
    EXPECT_TRUE(PumpUntil(settled, 30000))
        << "expected " << said(expected) << "; the window at " << said(hooks::WidgetGeometry(Id()))
        << (sub->isMaximized() ? " maximized" : "") << ", its owner says " << said(window_->Window()->Geometry());
    Pump(20);
    EXPECT_TRUE(settled()) << "it moved on: the window at " << said(hooks::WidgetGeometry(Id())) << ", its owner says "
                           << said(window_->Window()->Geometry());
    was = hooks::WidgetGeometry(Id());
  }
}

// The window owned by a plot thread of its own (a worker): input arrives
// there through its window-message queue; its save dialog runs through the
// modal bridge while the GUI thread serves.
TEST_F(ToolWindowTest, OwnedByAWorkerThread) {
  std::atomic<uint32_t> id{0};
  std::atomic<bool> stop{false};
  std::atomic<int32_t> mode{-1};
  std::atomic<bool> saveNow{false};
  std::atomic<bool> saved{false};
  const auto dir = std::filesystem::temp_directory_path() / ("lv-tool-worker-" + std::to_string(::getpid())) / "save";
  std::filesystem::create_directories(dir);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);  // where the save dialog opens
  std::thread plotThread([&] {
    CWPlot2DToolWndw w(3);
    if (!w.CreateToolWindow(L"Spectrum 1", lv::Rect{20, 20, 620, 420}, *frame_)) return;
    std::vector<float> x(200), y(200);
    for (int i = 0; i < 200; ++i) {
      x[i] = static_cast<float>(i * 1e5);
      y[i] = static_cast<float>(-60 + 10 * std::sin(i * 0.1));
    }
    w.xAxisType = 2;
    w.yAxisType = 13;
    w.SetDatasetData(x.data(), y.data(), 200, 1);
    w.Window()->Show(true);
    w.Redraw();
    id = w.Window()->Id();
    while (!stop) {
      lv::DispatchWindowMessages();
      mode = w.MouseMode();
      if (saveNow.exchange(false)) {
        w.SaveImage();
        saved = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return id != 0 && hooks::IsShown(id); }));
  Pump();
  // A click on the toolbar's vertical zoom button: a command message in the
  // plot thread's queue.
  ASSERT_TRUE(lv_test::ClickChildToolButton(L"Spectrum 1", W::kCmdVerticalZoom));
  EXPECT_TRUE(PumpUntil([&] { return mode == W::kModeVerticalZoom; }));
  // Save Image from the plot thread: the GUI thread serves the dialog.
  hooks::PushFileAnswerWithFilter((dir / "worker").wstring(), 0);
  saveNow = true;
  EXPECT_TRUE(PumpUntil([&] { return saved.load(); }, 20000));
  EXPECT_TRUE(std::filesystem::exists(dir / "worker.bmp"));
  stop = true;
  plotThread.join();
  Pump();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir.parent_path());
}

}  // namespace
