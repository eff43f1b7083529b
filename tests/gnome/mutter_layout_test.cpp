// mutter's layout as GetCurrentState gives it, and the spanned picture that follows from it.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/gnome/mutter_layout.h"

namespace quillhaven::gnome {
namespace {

// A reply with the panel (3456×2234, built in) and a 3840×2160 monitor; `logical` the
// layout mode, the logical monitors as given.
GVariant* reply(bool logical, const std::string& logicalMonitors) {
    const std::string monitors =
        "[(('eDP-1', 'APP', 'Panel', '0'),"
        "  [('3456x2234@60', 3456, 2234, 60.0, 2.0, [1.0, 2.0], {'is-current': <true>}),"
        "   ('1728x1117@60', 1728, 1117, 60.0, 1.0, [1.0], @a{sv} {})],"
        "  {'is-builtin': <true>}),"
        " (('HDMI-1', 'DEL', 'Monitor', '1'),"
        "  [('3840x2160@60', 3840, 2160, 60.0, 1.0, [1.0, 1.5], {'is-current': <true>})],"
        "  {'is-builtin': <false>}),"
        " (('DP-2', 'DEL', 'Off', '2'),"
        "  [('1920x1080@60', 1920, 1080, 60.0, 1.0, [1.0], @a{sv} {})], @a{sv} {})]";
    const std::string text = "(uint32 7, " + monitors + ", " + logicalMonitors +
                             ", {'layout-mode': <uint32 " + (logical ? "1" : "2") + ">})";
    return g_variant_ref_sink(g_variant_new_parsed(text.c_str()));
}

TEST(MutterLayoutTest, ReadsTheMonitorsThatAreOnAsTheyAreTurned) {
    GVariant* state =
        reply(true,
              "[(0, 0, 2.0, uint32 0, true, [('eDP-1', 'APP', 'Panel', '0')], @a{sv} {}),"
              " (1728, 0, 1.5, uint32 1, false, [('HDMI-1', 'DEL', 'Monitor', '1')],"
              "  @a{sv} {})]");
    const std::optional<MutterLayout> layout = parseCurrentState(state);
    g_variant_unref(state);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->logical);
    EXPECT_EQ(layout->monitors,
              (std::vector<MutterMonitor>{{"eDP-1", true, true, {0, 0, 3456, 2234, 2.0}},
                                          {"HDMI-1", false, false, {1728, 0, 2160, 3840, 1.5}}}));

    GVariant* other = g_variant_ref_sink(g_variant_new_parsed("('not', 'mutter')"));
    EXPECT_FALSE(parseCurrentState(other));
    g_variant_unref(other);
}

TEST(MutterLayoutTest, ThePanelsPartIsItsOwnPixelsAndEveryOtherMonitorHasItsShare) {
    const MutterMonitor panel{"eDP-1", true, true, {0, 0, 3456, 2234, 2.0}};
    MutterMonitor beside{"HDMI-1", false, false, {1728, 0, 3840, 2160, 1.5}};
    struct Case {
        const char* name;
        MutterLayout layout;
        SpanLayout expected;
    };
    const SpanFill fill{PictureStyle::zoom, 0x023c88, 0, Shading::solid};
    MutterMonitor atOne = beside;
    atOne.place.scale = 1;
    MutterMonitor left = atOne;
    left.place.x = 0;
    MutterMonitor rightPanel = panel;
    rightPanel.place.x = 3840;
    const std::vector<Case> cases{
        // The panel at 2 with a monitor at 1.5 to its right: a layout of 4288×1440.
        {"logical, 2 and 1.5",
         {true, {panel, beside}},
         {8576,
          2880,
          0,
          0,
          4288,
          1440,
          fill,
          {{3456, 0, 5120, 2880, 3840, 2160, 1728, 0, 2560, 1440}}}},
        {"logical, 2 and 1",
         {true, {panel, atOne}},
         {11136,
          4320,
          0,
          0,
          5568,
          2160,
          fill,
          {{3456, 0, 7680, 4320, 3840, 2160, 1728, 0, 3840, 2160}}}},
        // Physical mode: the layout is in pixels already.
        {"physical, the monitor on the left",
         {false, {rightPanel, left}},
         {7296,
          2234,
          3840,
          0,
          7296,
          2234,
          fill,
          {{0, 0, 3840, 2160, 3840, 2160, 0, 0, 3840, 2160}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(spanLayoutOf(test.layout, "eDP-1", fill), test.expected);
    }
    EXPECT_FALSE(spanLayoutOf({true, {panel}}, "eDP-1", fill)) << "alone";
    EXPECT_FALSE(spanLayoutOf({true, {panel, beside}}, "eDP-2", fill)) << "no such panel";
}

TEST(MutterLayoutTest, GnomesOptionsAndColoursFillAMonitor) {
    EXPECT_EQ(spanFillOf("wallpaper", "#ff0000", "#00f", "vertical"),
              (SpanFill{PictureStyle::tiled, 0xff0000, 0x0000ff, Shading::vertical}));
    EXPECT_EQ(spanFillOf(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
              (SpanFill{PictureStyle::zoom, 0x023c88, 0, Shading::solid}));
    EXPECT_EQ(spanFillOf("nonsense", "nonsense", "#00ff00", "horizontal"),
              (SpanFill{PictureStyle::zoom, 0x023c88, 0x00ff00, Shading::horizontal}));
}

}  // namespace
}  // namespace quillhaven::gnome
