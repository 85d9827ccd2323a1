#include "keyboard_x11.h"

#include <QtGlobal>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <mutex>

namespace luma::platform {

namespace {

struct KeysymRow {
    uint32_t key;
    KeySym first;
    KeySym second;
};

constexpr KeysymRow keysym_rows[] = {
    {3, XK_Cancel, 0}, {8, XK_BackSpace, 0}, {9, XK_Tab, 0}, {12, XK_Clear, 0},
    {13, XK_Return, 0}, {16, XK_Shift_L, XK_Shift_R}, {17, XK_Control_L, XK_Control_R},
    // A layout that puts ISO_Level3_Shift on the right Alt key has no Alt_R there: AltGr
    // then does not count as Alt.
    {18, XK_Alt_L, XK_Alt_R}, {19, XK_Pause, 0}, {20, XK_Caps_Lock, 0}, {27, XK_Escape, 0},
    {31, XK_Mode_switch, 0}, {32, XK_space, 0}, {33, XK_Prior, 0}, {34, XK_Next, 0},
    {35, XK_End, 0}, {36, XK_Home, 0}, {37, XK_Left, 0}, {38, XK_Up, 0}, {39, XK_Right, 0},
    {40, XK_Down, 0}, {41, XK_Select, 0}, {42, XK_Print, 0}, {43, XK_Execute, 0},
    {45, XK_Insert, 0}, {46, XK_Delete, 0}, {47, XK_Help, 0}, {91, XK_Super_L, 0},
    {92, XK_Super_R, 0}, {93, XK_Menu, 0}, {95, XF86XK_Sleep, 0}, {106, XK_KP_Multiply, 0},
    {107, XK_KP_Add, 0}, {108, XK_KP_Separator, 0}, {109, XK_KP_Subtract, 0},
    {110, XK_KP_Decimal, 0}, {111, XK_KP_Divide, 0}, {144, XK_Num_Lock, 0},
    {145, XK_Scroll_Lock, 0}, {147, XK_Massyo, 0}, {148, XK_Touroku, 0},
    {166, XF86XK_Back, 0}, {167, XF86XK_Forward, 0}, {168, XF86XK_Refresh, 0},
    {169, XF86XK_Stop, 0}, {170, XF86XK_Search, 0}, {171, XF86XK_Favorites, 0},
    {172, XF86XK_HomePage, 0}, {173, XF86XK_AudioMute, 0}, {174, XF86XK_AudioLowerVolume, 0},
    {175, XF86XK_AudioRaiseVolume, 0}, {176, XF86XK_AudioNext, 0}, {177, XF86XK_AudioPrev, 0},
    {178, XF86XK_AudioStop, 0}, {179, XF86XK_AudioPlay, 0}, {180, XF86XK_Mail, 0},
    {181, XF86XK_AudioMedia, 0}, {182, XF86XK_Launch0, 0}, {183, XF86XK_Launch1, 0},
    // The US punctuation keys, found in the current layout by the character they type.
    {186, XK_semicolon, 0}, {187, XK_equal, 0}, {188, XK_comma, 0}, {189, XK_minus, 0},
    {190, XK_period, 0}, {191, XK_slash, 0}, {192, XK_grave, 0}, {219, XK_bracketleft, 0},
    {220, XK_backslash, 0}, {221, XK_bracketright, 0}, {222, XK_apostrophe, 0},
    {250, XF86XK_AudioPlay, 0},
};

// The default Xlib handlers end the process; a lost server or a refused request must only
// end the connection's use.
int ignore_error(Display*, XErrorEvent* error)
{
    qWarning("Keyboard: X11 request refused (error %d)", int(error->error_code));
    return 0;
}

void connection_lost(Display*, void* lost)
{
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

class X11Connection : public Keyboard {
public:
    explicit X11Connection(Display* display) : display_(display)
    {
        XSetIOErrorExitHandler(display_, connection_lost, &lost_);
        int event = 0, error = 0, major = 0, minor = 0;
        xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor);
        if (!xtest_)
            qWarning("Keyboard: the X server has no XTest extension; keys cannot be sent");
    }

    ~X11Connection() override
    {
        if (!lost_)
            XCloseDisplay(display_);
    }

    bool is_down(uint32_t key) override
    {
        if (!follow_layout())
            return false;
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        for (const KeySym keysym : keysyms_of(key)) {
            const KeyCode code = keysym ? XKeysymToKeycode(display_, keysym) : 0;
            if (code && (keys[code / 8] >> (code % 8)) & 1)
                return true;
        }
        return false;
    }

    void send(std::span<const KeyInput> inputs) override
    {
        if (!xtest_ || !follow_layout())
            return;
        for (const KeyInput& input : inputs) {
            const KeySym keysym = keysyms_of(input.key)[0];
            if (const KeyCode code = keysym ? XKeysymToKeycode(display_, keysym) : 0)
                XTestFakeKeyEvent(display_, code, input.down, CurrentTime);
        }
        XSync(display_, False);
    }

private:
    // Takes in layout changes the server announced; false once the server is gone.
    bool follow_layout()
    {
        while (!lost_ && XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
        }
        return !lost_;
    }

    Display* display_;
    std::atomic<bool> lost_ = false;
    bool xtest_ = false;
};

} // namespace

std::array<unsigned long, 2> keysyms_of(uint32_t key)
{
    if ((key >= '0' && key <= '9'))
        return {XK_0 + (key - '0'), 0};
    if (key >= 'A' && key <= 'Z')
        return {XK_a + (key - 'A'), 0};
    if (key >= 96 && key <= 105)
        return {XK_KP_0 + (key - 96), 0};
    if (key >= 112 && key <= 135)
        return {XK_F1 + (key - 112), 0};
    for (const KeysymRow& row : keysym_rows) {
        if (row.key == key)
            return {row.first, row.second};
    }
    return {0, 0};
}

X11Keyboard::X11Keyboard(QByteArray display) : display_(std::move(display))
{
    static std::once_flag handler;
    std::call_once(handler, [] { XSetErrorHandler(ignore_error); });
}

std::unique_ptr<Keyboard> X11Keyboard::open()
{
    // libXtst makes its per-process extension record on first use without a lock: two
    // threads opening at once would each make one.
    static std::mutex opening;
    std::lock_guard lock(opening);
    Display* display = XOpenDisplay(display_.isEmpty() ? nullptr : display_.constData());
    if (!display)
        return nullptr;
    return std::make_unique<X11Connection>(display);
}

} // namespace luma::platform
