// panel-probe: drives the running program on an X display the way a user does and measures
// what the user sees: from a key press (sent through XTEST) to the window that has the
// input focus being painted and settled.
//
//   panel-probe open          Shift+Super+V; ms to the panel focused, ms to it painted
//   panel-probe type TEXT     types TEXT; ms from the last key to the repainted panel
//   panel-probe key NAME      one key (Down, Up, Return, Escape, Right, Left); ms to repaint
//   panel-probe hide          Escape; ms to the panel's window unmapped (gone from screen)
//
// With PANEL_PROBE_SKIP_X=FROM-TO (window columns), type and key also print the time of
// the last change outside those columns ("outside_ms"): with the list's scroll bar and the
// preview there, the time the list's rows were painted, apart from the scroll bar's handle
// (which moves again when more rows are added below those in view) and from the preview
// (which reads and counts a long text after the list is shown).
//
// Type and key also print "first_ms", the first change after the key: its answer, apart from
// what may follow it within the settle time (a row copied meanwhile landing, the age of a
// row copied within the minute counting on, the facts of a long text arriving).
//
// "Painted" is the first moment the focused window's pixels are what they are once nothing
// has changed on it for `settle` ms (300): the time of the last change that followed the
// key press, read by grabbing the window's area over and over.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// PANEL_PROBE_SETTLE_MS: how long the pixels must stay the same (300 ms unless set).
const std::chrono::milliseconds settle{
    std::getenv("PANEL_PROBE_SETTLE_MS") ? std::atoi(std::getenv("PANEL_PROBE_SETTLE_MS")) : 300};
constexpr auto giveUp = std::chrono::seconds(10);

xcb_connection_t *c = nullptr;
xcb_window_t root = 0;
xcb_key_symbols_t *symbols = nullptr;

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

xcb_keycode_t keycodeFor(xcb_keysym_t keysym)
{
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    free(codes);
    return code;
}

void fake(uint8_t type, xcb_keycode_t code)
{
    xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Presses the modifiers, the key, and lets go in reverse order.
void chord(std::vector<xcb_keysym_t> modifiers, xcb_keysym_t key)
{
    for (xcb_keysym_t modifier : modifiers)
        fake(XCB_KEY_PRESS, keycodeFor(modifier));
    fake(XCB_KEY_PRESS, keycodeFor(key));
    fake(XCB_KEY_RELEASE, keycodeFor(key));
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        fake(XCB_KEY_RELEASE, keycodeFor(*it));
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // delivered
}

std::string windowName(xcb_window_t window)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string name;
    if (reply) {
        name.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
        free(reply);
    }
    return name;
}

xcb_window_t focusWindow()
{
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t window = reply ? reply->focus : 0;
    free(reply);
    return window;
}

struct Area
{
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
};

std::optional<Area> areaOf(xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return std::nullopt;
    xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    Area area{at ? at->dst_x : int16_t(0), at ? at->dst_y : int16_t(0), geometry->width,
              geometry->height};
    free(geometry);
    free(at);
    return area;
}

// Rows at the top of the window left out of the comparison (PANEL_PROBE_SKIP_TOP): the
// search field's blinking caret is not a repaint of the list.
int skipTop()
{
    const char *value = std::getenv("PANEL_PROBE_SKIP_TOP");
    return value ? std::atoi(value) : 0;
}

// The columns left out of the second hash (PANEL_PROBE_SKIP_X=FROM-TO), none when unset.
std::pair<int, int> skippedColumns()
{
    const char *value = std::getenv("PANEL_PROBE_SKIP_X");
    int from = 0, to = 0;
    if (!value || std::sscanf(value, "%d-%d", &from, &to) != 2 || to <= from)
        return {0, 0};
    return {from, to};
}

struct Hashes
{
    size_t whole = 0;
    size_t outside = 0; // without the skipped columns
    bool operator==(const Hashes &) const = default;
};

Hashes frameHashes(Area area)
{
    const int skip = std::min<int>(skipTop(), area.height - 1);
    area.y = int16_t(area.y + skip);
    area.height = uint16_t(area.height - skip);
    // PANEL_PROBE_WIDTH: only the leftmost columns (the rows of the list, without its
    // scroll bar, whose handle follows the layout of rows far out of view).
    if (const char *width = std::getenv("PANEL_PROBE_WIDTH"))
        area.width = uint16_t(std::min<int>(std::atoi(width), area.width));
    xcb_get_image_reply_t *image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, area.x, area.y,
                                          area.width, area.height, ~0u),
                            nullptr);
    if (!image)
        return {};
    uint8_t *data = xcb_get_image_data(image);
    const size_t length = size_t(xcb_get_image_data_length(image));
    Hashes hashes;
    hashes.whole = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char *>(data), length));
    const auto [from, to] = skippedColumns();
    if (to > from && area.height > 0) {
        const size_t stride = length / area.height;
        const size_t pixel = stride / area.width;
        for (size_t row = 0; row < area.height; ++row) {
            const size_t begin = row * stride + size_t(std::min<int>(from, area.width)) * pixel;
            const size_t end = row * stride + size_t(std::min<int>(to, area.width)) * pixel;
            std::fill(data + begin, data + end, uint8_t(0));
        }
    }
    hashes.outside = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char *>(data), length));
    free(image);
    return hashes;
}

size_t frameHash(Area area)
{
    return frameHashes(area).whole;
}

// The time from `start` to the last change of the area, once it has stayed the same for
// `settle`. The first frame grabbed counts as a change when it differs from `before`.
// `firstChange`, when given, receives the time of the first change (-1 when none came).
std::optional<double> settledAfter(Clock::time_point start, const Area &area, size_t before,
                                   double *firstChange = nullptr)
{
    size_t last = before;
    Clock::time_point lastChange = start;
    for (;;) {
        const size_t hash = frameHash(area);
        const Clock::time_point now = Clock::now();
        if (hash != last) {
            if (firstChange && lastChange == start)
                *firstChange = msSince(start, now);
            last = hash;
            lastChange = now;
        } else if (now - lastChange >= settle && lastChange != start) {
            return msSince(start, lastChange);
        } else if (now - start > giveUp) {
            return lastChange == start ? std::optional<double>(0.0) : std::nullopt;
        }
    }
}

// settledAfter for both hashes: the times of the last change of the whole area and of the
// area outside the skipped columns, once the whole area has stayed the same for `settle`.
std::optional<std::pair<double, double>> bothSettledAfter(Clock::time_point start, const Area &area,
                                                          Hashes before, double &firstChange)
{
    Hashes last = before;
    Clock::time_point lastChange = start, lastOutsideChange = start;
    for (;;) {
        const Hashes hashes = frameHashes(area);
        const Clock::time_point now = Clock::now();
        if (hashes.outside != last.outside)
            lastOutsideChange = now;
        if (std::getenv("PANEL_PROBE_TRACE") && !(hashes == last))
            std::fprintf(stderr, "change at %.1f ms%s\n", msSince(start, now),
                         hashes.outside != last.outside ? " (outside too)" : "");
        if (hashes.whole != last.whole) {
            if (lastChange == start)
                firstChange = msSince(start, now);
            last = hashes;
            lastChange = now;
        } else if (now - lastChange >= settle && lastChange != start) {
            return std::make_pair(msSince(start, lastChange), msSince(start, lastOutsideChange));
        } else if (now - start > giveUp) {
            if (lastChange != start)
                return std::nullopt;
            return std::make_pair(0.0, 0.0);
        }
        last = hashes;
    }
}

int open()
{
    const size_t screenBefore = 0;
    const Clock::time_point start = Clock::now();
    chord({0xffe1 /* Shift_L */, 0xffeb /* Super_L */}, 'v');
    xcb_window_t panel = 0;
    while (!panel) {
        const xcb_window_t focus = focusWindow();
        if (focus > 1 && windowName(focus) == "Tolvi History")
            panel = focus;
        else if (Clock::now() - start > giveUp)
            return std::puts("the panel never took the focus"), 1;
    }
    const double focused = msSince(start, Clock::now());
    const std::optional<Area> area = areaOf(panel);
    if (!area)
        return 1;
    const std::optional<double> painted = settledAfter(start, *area, screenBefore);
    std::printf("focused_ms %.1f painted_ms %.1f\n", focused, painted.value_or(-1));
    return 0;
}

int typeOrKey(const std::vector<xcb_keysym_t> &keys)
{
    const xcb_window_t focus = focusWindow();
    const std::optional<Area> area = areaOf(focus);
    if (!area || windowName(focus) != "Tolvi History")
        return std::puts("the panel does not have the focus"), 1;
    const Hashes before = frameHashes(*area);
    for (xcb_keysym_t key : keys)
        chord({}, key);
    const Clock::time_point start = Clock::now();
    double first = -1;
    if (skippedColumns().second > 0) {
        const auto painted = bothSettledAfter(start, *area, before, first);
        std::printf("repainted_ms %.1f outside_ms %.1f first_ms %.1f\n",
                    painted ? painted->first : -1.0, painted ? painted->second : -1.0, first);
        return 0;
    }
    const std::optional<double> painted = settledAfter(start, *area, before.whole, &first);
    std::printf("repainted_ms %.1f first_ms %.1f\n", painted.value_or(-1), first);
    return 0;
}

// Whether the window is still mapped (a destroyed window is not).
bool isMapped(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    free(reply);
    return mapped;
}

// The window's top-level ancestor: the window manager's frame around it, if it has one.
xcb_window_t topLevelOf(xcb_window_t window)
{
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const xcb_window_t parent = tree ? tree->parent : root;
        free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
}

int hide()
{
    const xcb_window_t panel = focusWindow();
    if (panel <= 1 || windowName(panel) != "Tolvi History")
        return std::puts("the panel does not have the focus"), 1;
    const xcb_window_t frame = topLevelOf(panel);
    const Clock::time_point start = Clock::now();
    chord({}, 0xff1b /* Escape */);
    // Gone once neither the panel nor the frame around it is on screen.
    while (isMapped(panel) || isMapped(frame)) {
        if (Clock::now() - start > giveUp)
            return std::puts("the panel stayed on screen"), 1;
    }
    std::printf("unmapped_ms %.1f\n", msSince(start, Clock::now()));
    return 0;
}

xcb_keysym_t keysymNamed(std::string_view name)
{
    struct Named
    {
        const char *name;
        xcb_keysym_t keysym;
    };
    static const Named table[] = {{"Down", 0xff54},     {"Up", 0xff52},     {"Left", 0xff51},
                                  {"Right", 0xff53},    {"Return", 0xff0d}, {"Escape", 0xff1b},
                                  {"BackSpace", 0xff08}};
    for (const Named &entry : table)
        if (name == entry.name)
            return entry.keysym;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return std::puts("usage: panel-probe open | type TEXT | key NAME | hide"), 2;
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return std::puts("no display"), 1;
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    symbols = xcb_key_symbols_alloc(c);
    const std::string_view command = argv[1];
    int status = 2;
    if (command == "open") {
        status = open();
    } else if (command == "type" && argc > 2) {
        std::vector<xcb_keysym_t> keys;
        for (const char *ch = argv[2]; *ch; ++ch)
            keys.push_back(xcb_keysym_t(static_cast<unsigned char>(*ch)));
        status = typeOrKey(keys);
    } else if (command == "hide") {
        status = hide();
    } else if (command == "key" && argc > 2 && keysymNamed(argv[2])) {
        status = typeOrKey({keysymNamed(argv[2])});
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return status;
}
