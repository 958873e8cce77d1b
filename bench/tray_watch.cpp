// Times the program's tray from the outside, on the X display:
//   tolvi-tray-watch docked START_MS      prints the milliseconds from START_MS (epoch ms, the
//                                         instant the program was started) until its tray icon
//                                         is mapped inside a tray
//   tolvi-tray-watch menu                 clicks the docked icon (XTEST) and prints the
//                                         milliseconds until the menu's window is mapped and
//                                         has been drawn (its first Expose reached it)
// Exits 1 after 20 s without an answer.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::system_clock;

// Wall-clock epoch milliseconds, the same scale as the START_MS argument, so the two can be
// subtracted.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

std::string wmClass(xcb_connection_t *c, xcb_window_t window)
{
    // Reads at most 64 32-bit units (256 bytes) of WM_CLASS as a string; the value holds the
    // instance and class names separated by NUL bytes, so later searches see both. A missing
    // window or property gives an empty string.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
    std::string result;
    if (reply) {
        result.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                      size_t(xcb_get_property_value_length(reply)));
        free(reply);
    }
    return result;
}

// A matching window with its position translated to root coordinates and its size from its
// geometry.
struct Found
{
    xcb_window_t window;
    int x, y, width, height;
};

bool isMapped(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    // VIEWABLE holds only when the window and all its ancestors are mapped; a failed query, as for
    // a window already destroyed, counts as unmapped.
    const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return mapped;
}

// Windows of class "tolvi" below `parent`; `depth` counts the levels walked.
void collect(xcb_connection_t *c, xcb_window_t parent, int depth, bool insideTray,
             std::vector<Found> &out, bool wantTray)
{
    // The tree is queried anew on every call, so windows that appear between polls are found; a
    // window gone meanwhile simply gives no reply.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree)
        return;
    xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
        const std::string cls = wmClass(c, children[i]);
        // Once a window whose WM_CLASS contains "trayer" or "stalonetray" is passed, every window
        // below it counts as inside the tray.
        const bool tray = insideTray || cls.find("trayer") != std::string::npos ||
                          cls.find("stalonetray") != std::string::npos;
        // The match uses the parent's flag, not this window's own, so in tray mode a window counts
        // only when an ancestor is a tray window. Without wantTray any mapped window whose
        // WM_CLASS starts with "tolvi" qualifies.
        if (cls.rfind("tolvi", 0) == 0 && (!wantTray || insideTray) && isMapped(c, children[i])) {
            xcb_get_geometry_reply_t *g =
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
            // Root-relative coordinates are needed later to aim the pointer at the icon; if either
            // reply fails the window is dropped.
            xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
                c,
                xcb_translate_coordinates(
                    c, children[i], xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0),
                nullptr);
            if (g && t)
                out.push_back({children[i], t->dst_x, t->dst_y, g->width, g->height});
            free(g);
            free(t);
        }
        // Recursion stops at depth 4, so only windows up to five levels below the root are
        // examined.
        if (depth < 4)
            collect(c, children[i], depth + 1, tray, out, wantTray);
    }
    free(tree);
}

// The window shows drawn content: its pixels are not all one colour (text and icons are in).
bool isDrawn(xcb_connection_t *c, xcb_window_t window)
{
    // Takes the top-left 100×100 pixels as a Z pixmap; each pixel is read as 32 bits and only its
    // low 24 colour bits are compared with the first pixel. Any difference counts as drawn; a
    // uniform fill or a failed request does not.
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 100, 100, ~0u), nullptr);
    if (!image)
        return false;
    const uint32_t *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image));
    const int count = xcb_get_image_data_length(image) / 4;
    bool varied = false;
    for (int i = 1; i < count && !varied; ++i)
        varied = (pixels[i] & 0xFFFFFF) != (pixels[0] & 0xFFFFFF);
    free(image);
    return varied;
}

std::optional<Found> trayIcon(xcb_connection_t *c, xcb_window_t root)
{
    std::vector<Found> found;
    // The first match in tree order is taken as the icon.
    collect(c, root, 0, false, found, true);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

} // namespace

int main(int argc, char **argv)
{
    // Exit 2 for a missing mode or no X connection, 1 for a timeout or no docked icon, 0 after
    // printing.
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // One 20-second deadline covers the whole run, the click included.
    const long long deadline = nowMs() + 20000;

    if (mode == "docked" && argc >= 3) {
        const long long start = std::atoll(argv[2]);
        while (nowMs() < deadline) {
            // The full tree is polled every 2 ms, so the printed figure includes up to one poll
            // interval plus the walk itself.
            if (trayIcon(c, root)) {
                std::printf("%lld\n", nowMs() - start);
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 1;
    }
    if (mode == "menu") {
        const std::optional<Found> icon = trayIcon(c, root);
        if (!icon)
            return 1;
        // Watch the root's children for the menu's window being mapped and exposed.
        const int x = icon->x + icon->width / 2;
        // Centre of the icon in root coordinates: an icon at (1800, 4) of 24×24 gives (1812, 16).
        const int y = icon->y + icon->height / 2;
        // The pointer is moved first because the press and release below carry no position and
        // land where the pointer is.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y),
                            0);
        xcb_flush(c);
        // The pause lets the motion be processed before the click; the clock starts after it, so
        // the pause is not counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const long long start = nowMs();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
        while (nowMs() < deadline) {
            std::vector<Found> found;
            // Without the tray condition, a menu mapped anywhere as a window whose WM_CLASS starts
            // with "tolvi" is found.
            collect(c, root, 0, false, found, false);
            for (const Found &window : found) {
                // Requiring more than 100 pixels each way leaves out small windows; isDrawn then
                // waits for painted content, not just the map.
                if (window.height > 100 && window.width > 100 && isDrawn(c, window.window)) {
                    std::printf("%lld\n", nowMs() - start);
                    return 0;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 1;
    }
    // Reached for an unknown mode, or for docked without START_MS.
    return 2;
}
