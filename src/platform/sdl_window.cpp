/*
 * Shows the game's picture in an SDL window and turns SDL's events into the player's WindowEvents.
 * Present copies the changed rectangles of each frame into a kept copy and the streaming texture,
 * then either writes them straight to the window surface or draws the whole window. Wait draws
 * again whenever needs_render was set by a resize, an expose, a lost device or the Dear ImGui
 * toolbar, then sleeps. Poll maps pointer positions through the ScreenLayout into game points and
 * hands out toolbar clicks it queued itself. Show runs its own loop around an ImGui message box
 * until it is answered, and ShowSystemMessageBox uses SDL's own box where no window is at hand.
 */
#include "platform/sdl_window.hpp"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/error.hpp"
#include "core/message_text.hpp"
#include "graphics/screen_layout.hpp"
#include "platform/imgui_sdl_renderer.hpp"
#include "platform/sdl_keymap.hpp"

namespace mivo {

namespace {

constexpr int kToolbarHeight = 22;  // buttons of 18 pixels and the dock's margin

// Tried in this order; the first that exists becomes the toolbar's and boxes' font, and ImGui's
// default font is used when none does.
const char* const kJapaneseFaces[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
};

// Any kind of file counts, and stat follows links.
bool FileExists(const char* p) {
    struct stat st{};
    return ::stat(p, &st) == 0;
}

}  // namespace

// State shared by every SdlWindow method; the window owns it through impl_.
struct SdlWindow::Impl {
    WindowOptions opt;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    ImGuiContext* gui = nullptr;
    std::unique_ptr<ImGuiSdlRenderer> gui_renderer;
    ScreenLayout layout;
    bool full_screen = false;
    SDL_Rect windowed{0, 0, 0, 0};  // where the window was before full screen
    // Only in full screen: the pointer rests on the screen's top row, which shows the toolbar over
    // the picture.
    bool pointer_on_top = false;
    // Set by anything that spoils what is on screen; Render clears it unless the GUI still needs
    // frames, and Wait draws while it is set.
    bool needs_render = true;
    // False until the first Present of the game's size; till then only black is drawn and the
    // surface fast path is not tried.
    bool has_frame = false;
    // Whether the renderer actually made is SDL's software one, whatever the option asked.
    bool software = false;
    // The newest frame as the game gave it, so that the whole picture can be
    // shown again whatever the window lost (a resize, an expose, a full-screen
    // switch, a lost device), not only the rectangles that changed last.
    std::vector<uint8_t> frame;
    // Where the pointer was last seen, in window points, from motion and from
    // button events alike (a touch tap or a tablet gives no motion first).
    float pointer_x = -1, pointer_y = -1;
    // The toolbar's clicks, delivered as events on the next poll.
    std::vector<WindowEvent> queued;
    // A message box being shown.
    struct Box {
        std::string text, caption;
        MsgButtons buttons;
        // Starts as the caller's default answer, which stands when the window is closed.
        MsgResult answer;
        bool answered = false;
    };
    // Points at a Box on Show's stack, only while Show runs; DrawGui shows the box whenever it is
    // set.
    Box* box = nullptr;
    // The game's cursor: one SDL cursor per frame, and the steps of an
    // animated one.
    std::vector<SDL_Cursor*> cursors;
    // Pairs of a picture index into cursors and that picture's time in milliseconds.
    std::vector<std::pair<int, int32_t>> cursor_steps;
    size_t cursor_step = 0;
    // The SDL_GetTicks64 value at which the next step is due.
    uint64_t cursor_due = 0;

    void FreeCursors() {
        // The default cursor is set first, so none of the ones freed is still the one shown.
        SDL_SetCursor(SDL_GetDefaultCursor());
        for (SDL_Cursor* c : cursors)
            if (c) SDL_FreeCursor(c);
        cursors.clear();
        cursor_steps.clear();
    }
    // Shows the next frame of an animated cursor when its time has come.
    void AnimateCursor() {
        // A cursor of fewer than two steps never changes.
        if (cursor_steps.size() < 2 || SDL_GetTicks64() < cursor_due) return;
        cursor_step = (cursor_step + 1) % cursor_steps.size();
        const auto& [picture, ms] = cursor_steps[cursor_step];
        // An index outside cursors, or a picture whose cursor could not be made, leaves the shown
        // cursor as it was; the step still advances.
        if (picture >= 0 && size_t(picture) < cursors.size() && cursors[size_t(picture)])
            SDL_SetCursor(cursors[size_t(picture)]);
        // A step of 0 ms or less lasts 1 ms, so the next step is always due later than now.
        cursor_due = SDL_GetTicks64() + uint64_t(std::max<int32_t>(ms, 1));
    }

    // Freed in reverse of making: cursors and the GUI renderer before the SDL renderer, the ImGui
    // context made current before its back end shuts down, the texture before the renderer before
    // the window, and the subsystems last, balancing Create's init.
    ~Impl() {
        FreeCursors();
        gui_renderer.reset();
        if (gui) {
            ImGui::SetCurrentContext(gui);
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(gui);
        }
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Windowed, the toolbar shows whenever enabled; in full screen only while the pointer is on
    // the top row.
    bool ToolbarShown() const { return opt.toolbar && (!full_screen || pointer_on_top); }
    // Room is kept for the toolbar only in a window; in full screen it lies over the picture.
    int ReservedTop() const { return opt.toolbar && !full_screen ? kToolbarHeight : 0; }

    // Fits the game picture into the renderer's output size in pixels, below the reserved top, and
    // asks for a full redraw.
    void Relayout() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        layout = FitScreen(w, h, ReservedTop(), opt.game_width, opt.game_height, opt.integer_scale);
        needs_render = true;
    }

    void DrawGui() {
        ImGui::SetCurrentContext(gui);
        ImGui_ImplSDL2_NewFrame();
        // The back end asks the system where the pointer is, and learns
        // nothing while the window has neither focus nor a motion event; the
        // events' own positions are what the toolbar and the boxes go by.
        if (pointer_x >= 0) ImGui::GetIO().MousePos = ImVec2(pointer_x, pointer_y);
        ImGui::NewFrame();
        if (ToolbarShown()) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer, &w, &h);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w), kToolbarHeight));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2, 2));
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 1));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
            ImGui::Begin("toolbar", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus);
            // The buttons only queue events; Poll hands them to the game like any other.
            if (ImGui::Button("終了", ImVec2(67, 18))) queued.push_back({WindowEvent::ExitRequest});
            ImGui::SameLine(0, 2);
            if (ImGui::Button("画面切替", ImVec2(67, 18))) queued.push_back({WindowEvent::ToggleFullScreen});
            ImGui::End();
            ImGui::PopStyleVar(3);
        }
        if (box) {
            // Opened again on every frame while a box is set, and centred on the viewport.
            ImGui::OpenPopup("##message");
            ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
            if (ImGui::BeginPopupModal("##message", nullptr,
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar)) {
                ImGui::TextUnformatted(box->caption.c_str());
                ImGui::Separator();
                ImGui::TextUnformatted(box->text.c_str());
                ImGui::Spacing();
                // The buttons in the user's language, as the question is.
                for (const auto& [label, r] : ButtonLabels(box->buttons)) {
                    // A click records the answer; Show's loop ends on it.
                    if (ImGui::Button(label.c_str(), ImVec2(96, 0))) {
                        box->answer = r;
                        box->answered = true;
                    }
                    ImGui::SameLine();
                }
                ImGui::EndPopup();
            }
        }
        ImGui::Render();
    }

    // Sends only the changed rectangles to the screen. Possible when SDL's
    // software renderer draws into the window's own surface and the picture
    // is not scaled: the rectangles are copied there and only they are
    // updated, instead of composing and sending the whole window. The texture
    // takes them too, so that composing the whole window again (after a
    // resize, which gives the window a new, empty surface) shows them.
    bool PresentRects(const std::vector<SDL_Rect>& rects) {
        // Refused whenever the whole window must be drawn anyway, a box is open, the renderer is
        // accelerated, or the picture is scaled.
        if (needs_render || box || !software || layout.width != opt.game_width || layout.height != opt.game_height)
            return false;
        SDL_Surface* ws = SDL_GetWindowSurface(window);
        // The offsets below count four bytes a pixel.
        if (!ws || ws->format->BytesPerPixel != 4) return false;
        // The picture must lie wholly inside the surface, which a resize may have left smaller.
        if (layout.x < 0 || layout.y < 0 || layout.x + layout.width > ws->w || layout.y + layout.height > ws->h)
            return false;
        const int pitch = opt.game_width * 4;
        std::vector<SDL_Rect> out;
        out.reserve(rects.size());
        for (const SDL_Rect& r : rects) {
            uint8_t* dst = static_cast<uint8_t*>(ws->pixels) + size_t(layout.y + r.y) * size_t(ws->pitch) +
                           size_t(layout.x + r.x) * 4;
            const uint8_t* src = FrameAt(r.x, r.y);
            // Converted from the frame's format to the surface's; any failure falls back to
            // drawing the whole window.
            if (SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, src, pitch, ws->format->format, dst, ws->pitch) != 0)
                return false;
            // The same rectangle in window-surface coordinates, shifted by the layout's offset.
            out.push_back({layout.x + r.x, layout.y + r.y, r.w, r.h});
        }
        if (!out.empty() && SDL_UpdateWindowSurfaceRects(window, out.data(), static_cast<int>(out.size())) != 0)
            return false;
        return true;
    }

    // Four bytes a pixel, rows of game_width: with a width of 640, the point (10, 2) starts at
    // byte (2 × 640 + 10) × 4 = 5160.
    const uint8_t* FrameAt(int x, int y) const {
        return frame.data() + (size_t(y) * size_t(opt.game_width) + size_t(x)) * 4;
    }

    // The whole frame into the texture (a new texture after a lost device).
    void UploadFrame() {
        // Nothing before the first frame; the texture then keeps whatever it was made with.
        if (has_frame) SDL_UpdateTexture(texture, nullptr, frame.data(), opt.game_width * 4);
    }

    // The renderer lost its textures: they are made again and filled from
    // the frame kept here, and the whole window is drawn.
    void RecreateTextures() {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    opt.game_width, opt.game_height);
        gui_renderer.reset();
        // The GUI renderer is made again on the same renderer along with the texture.
        gui_renderer = std::make_unique<ImGuiSdlRenderer>(renderer);
        if (texture) UploadFrame();
        needs_render = true;
    }

    // Draws the picture (and, unless picture_only, the toolbar and boxes).
    void Render(bool present, bool picture_only = false) {
        // Black fills the bands around a picture that does not cover the output, and the whole
        // output before the first frame.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (has_frame && texture) {
            SDL_Rect dst{layout.x, layout.y, layout.width, layout.height};
            SDL_RenderCopy(renderer, texture, nullptr, &dst);
        }
        bool gui_busy = false;
        // picture_only leaves out the toolbar and boxes, for ReadBack.
        if (!picture_only) {
            DrawGui();
            gui_renderer->Draw(ImGui::GetDrawData());
            // A button held or just pressed is finished by a later frame
            // (its release), which must come even when nothing else moves.
            gui_busy = ImGui::IsAnyMouseDown() || ImGui::IsAnyItemActive();
        }
        if (present) SDL_RenderPresent(renderer);
        // Stays true while a button is held, so Wait keeps drawing until its release is seen.
        needs_render = gui_busy;
    }

    // What the system did to the window's picture behind the player's back:
    // the whole picture is drawn again at the next chance.
    void OnSystemChange(SdlWindow::SystemChange c) {
        // A resize needs a new layout and a lost device new textures; each path also asks for a
        // full redraw.
        switch (c) {
            case SdlWindow::SystemChange::Resized:
                Relayout();
                break;
            case SdlWindow::SystemChange::Exposed:
            case SdlWindow::SystemChange::TargetsReset:
                needs_render = true;
                break;
            case SdlWindow::SystemChange::DeviceReset:
                RecreateTextures();
                break;
        }
    }

    // A game-screen point in window points (the layout's scale, and output
    // pixels to window points on high-density displays).
    SDL_Point GameToWindow(int32_t x, int32_t y) const {
        // Each game point maps to the middle of its scaled pixel: with the picture 1280 wide at x
        // 0 for a game 640 wide, x 100 gives (100 × 1280 + 640) / 640 = 201. The result is then
        // scaled from output pixels to window points, halved where the output has twice the
        // window's pixels.
        const ScreenLayout& l = layout;
        // No layout yet: the point is returned unchanged rather than divided by zero.
        if (l.game_width <= 0 || l.game_height <= 0) return {x, y};
        int ow = 0, oh = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        SDL_GetWindowSize(window, &ww, &wh);
        int64_t px = l.x + (int64_t(x) * l.width + l.width / 2) / l.game_width;
        int64_t py = l.y + (int64_t(y) * l.height + l.height / 2) / l.game_height;
        if (ow > 0 && oh > 0) {
            px = px * ww / ow;
            py = py * wh / oh;
        }
        return {static_cast<int>(px), static_cast<int>(py)};
    }

    // Whether a button press at a window point belongs to the toolbar.
    bool OnToolbar(int32_t y) const {
        // The press's window point is turned into output pixels, the unit the toolbar is drawn in:
        // with a window 600 high and an output 1200 high, y 10 becomes 20, below 22, so on the
        // toolbar.
        if (!ToolbarShown()) return false;
        int ow = 0, oh = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        SDL_GetWindowSize(window, &ww, &wh);
        int64_t py = wh > 0 && oh > 0 ? int64_t(y) * oh / wh : y;
        return py < kToolbarHeight;
    }
};

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlWindow::~SdlWindow() = default;

// Throws Error when the subsystem, window, renderer or texture cannot be made; the Impl destructor
// frees what was made before.
std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowOptions& opt) {
    auto impl = std::make_unique<Impl>();
    impl->opt = opt;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw Error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_DisableScreenSaver();
    // "software" forces SDL's software renderer, "auto" takes it when neither DRM device node
    // exists, and any other value asks for an accelerated one.
    bool software = opt.renderer == "software";
    if (opt.renderer == "auto") {
        // Without a GPU the accelerated renderer is OpenGL drawn by the CPU,
        // far slower than SDL's own software renderer.
        software = !FileExists("/dev/dri/renderD128") && !FileExists("/dev/dri/card0");
    }
    // Asks SDL not to accelerate the window's framebuffer, so the software renderer and
    // PresentRects work on a plain window surface.
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Compositions of any length come whole, and the game draws them itself.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "1");
    // Nearest-pixel scaling for whole-number scales, smooth scaling otherwise.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, opt.integer_scale ? "nearest" : "linear");
    // The window starts at the game size times the scale (at least 1) plus the toolbar's height:
    // 640 × 480 at scale 2 gives 1280 × 982.
    int scale = std::max(1, opt.scale);
    int top = opt.toolbar ? kToolbarHeight : 0;
    impl->window = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    opt.game_width * scale, opt.game_height * scale + top,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) throw Error(std::string("cannot open a window: ") + SDL_GetError());
    impl->renderer = SDL_CreateRenderer(impl->window, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
    // An accelerated renderer that cannot be made falls back to the software one.
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) throw Error(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_RendererInfo info;
    // Taken from the renderer actually made, which may be the fallback.
    impl->software = SDL_GetRendererInfo(impl->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    impl->texture = SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                      opt.game_width, opt.game_height);
    if (!impl->texture) throw Error(std::string("cannot make the screen texture: ") + SDL_GetError());

    IMGUI_CHECKVERSION();
    impl->gui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ImGui settings file is read or written.
    io.IniFilename = nullptr;
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    for (const char* face : kJapaneseFaces) {
        if (!FileExists(face)) continue;
        // At 15 pixels with the Japanese glyph ranges, so the toolbar labels and Japanese messages
        // have their glyphs.
        io.Fonts->AddFontFromFileTTF(face, 15.0f, nullptr, io.Fonts->GetGlyphRangesJapanese());
        break;
    }
    if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForSDLRenderer(impl->window);
    impl->gui_renderer = std::make_unique<ImGuiSdlRenderer>(impl->renderer);

    // Text input stays off until a text field takes the keyboard: an input
    // method must not take the game's keys.
    SDL_StopTextInput();
    auto w = std::unique_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
    // The layout needs the renderer's output size, known only now; full screen is entered after it
    // and lays out again.
    w->impl_->Relayout();
    if (opt.full_screen) w->SetFullScreen(true);
    return w;
}

// Returns one event per call: toolbar clicks queued by the last drawn frame come first, then SDL's
// events, skipping those that give the game nothing; false once SDL's queue is empty.
bool SdlWindow::Poll(WindowEvent& out) {
    Impl& m = *impl_;
    // Advanced here as well as timed by Wait, so a loop that polls without waiting still animates
    // the cursor.
    m.AnimateCursor();
    if (!m.queued.empty()) {
        out = m.queued.front();
        m.queued.erase(m.queued.begin());
        return true;
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        ImGui::SetCurrentContext(m.gui);
        // Every event also reaches ImGui, so the toolbar and boxes see clicks and keys.
        ImGui_ImplSDL2_ProcessEvent(&ev);
        // Cleared for each event, so fields of a skipped one never reach the next.
        out = WindowEvent{};
        auto map_point = [&](int32_t x, int32_t y) {
            bool inside = false;
            // Game coordinates from window coordinates through the layout; on_screen tells whether
            // the point is on the picture.
            WindowToGame(m.layout, x, y, out.x, out.y, inside);
            out.on_screen = inside;
        };
        switch (ev.type) {
            case SDL_QUIT: out.kind = WindowEvent::Close; return true;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = WindowEvent::Activated; return true;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = WindowEvent::Deactivated; return true;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        m.OnSystemChange(SystemChange::Resized);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        m.OnSystemChange(SystemChange::Exposed);
                        break;
                    default: break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
                m.OnSystemChange(SystemChange::TargetsReset);
                break;
            case SDL_RENDER_DEVICE_RESET:
                m.OnSystemChange(SystemChange::DeviceReset);
                break;
            case SDL_MOUSEMOTION: {
                m.pointer_x = static_cast<float>(ev.motion.x);
                m.pointer_y = static_cast<float>(ev.motion.y);
                // Reaching the top row in full screen shows the toolbar and leaving it hides it;
                // either change redraws.
                bool top = m.full_screen && ev.motion.y == 0;
                if (top != m.pointer_on_top) m.pointer_on_top = top, m.needs_render = true;
                // Moves over the toolbar redraw, so its buttons follow the pointer.
                if (m.ToolbarShown() && ev.motion.y < kToolbarHeight) m.needs_render = true;
                out.kind = WindowEvent::MouseMove;
                map_point(ev.motion.x, ev.motion.y);
                return true;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Any press or release redraws, for the toolbar's buttons.
                m.needs_render = true;
                m.pointer_x = static_cast<float>(ev.button.x);
                m.pointer_y = static_cast<float>(ev.button.y);
                // The toolbar's, by where the press is (not by where the
                // pointer was last seen to move).
                if (ev.type == SDL_MOUSEBUTTONDOWN && m.OnToolbar(ev.button.y)) break;
                out.kind = ev.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::MouseDown : WindowEvent::MouseUp;
                // Left is 1, right 2, and any other button 3.
                out.button = ev.button.button == SDL_BUTTON_LEFT ? 1 : ev.button.button == SDL_BUTTON_RIGHT ? 2 : 3;
                map_point(ev.button.x, ev.button.y);
                // A press outside the picture is dropped; a release is passed on wherever it is,
                // so a press on the picture is always ended.
                if (!out.on_screen && out.kind == WindowEvent::MouseDown) break;
                return true;
            case SDL_MOUSEWHEEL:
                // A sideways-only scroll gives nothing.
                if (ev.wheel.y == 0) break;
                out.kind = WindowEvent::Wheel;
                out.wheel = ev.wheel.y;
                return true;
            case SDL_TEXTINPUT:
                out.kind = WindowEvent::TextInput;
                out.text = ev.text.text;
                return true;
            case SDL_TEXTEDITING:
                out.kind = WindowEvent::TextEditing;
                out.text = ev.edit.text;
                out.cursor = ev.edit.start;
                return true;
            case SDL_TEXTEDITING_EXT:
                // A composition longer than the short event holds.
                out.kind = WindowEvent::TextEditing;
                out.text = ev.editExt.text ? ev.editExt.text : "";
                out.cursor = ev.editExt.start;
                // SDL allocates the extended event's text, and it is the receiver's to free once
                // copied.
                SDL_free(ev.editExt.text);
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = ev.type == SDL_KEYDOWN;
                SDL_Keycode k = ev.key.keysym.sym;
                bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
                // Alt+Enter and F11 switch full screen and F12 takes a screenshot, once per press;
                // repeats go on as ordinary keys.
                if (down && !ev.key.repeat && ((k == SDLK_RETURN && alt) || k == SDLK_F11)) {
                    out.kind = WindowEvent::ToggleFullScreen;
                    return true;
                }
                if (down && !ev.key.repeat && k == SDLK_F12) {
                    out.kind = WindowEvent::Screenshot;
                    return true;
                }
                out.kind = down ? WindowEvent::KeyDown : WindowEvent::KeyUp;
                out.key = ScancodeToVirtualKey(ev.key.keysym.scancode);
                out.repeat = ev.key.repeat != 0;
                // Keys without a virtual-key code are dropped.
                if (out.key == 0) break;
                return true;
            }
            default: break;
        }
    }
    return false;
}

void SdlWindow::Wait(int ms) {
    // Draws first if anything asked for it, then sleeps up to ms or until an event arrives.
    if (impl_->needs_render) impl_->Render(true);
    // An animated cursor wakes the loop for its next frame.
    if (impl_->cursor_steps.size() > 1) {
        // Sleeps no longer than the next cursor step: due in 7 ms with ms 16 gives 7; a step
        // already due gives 0, and no sleep.
        int64_t until = int64_t(impl_->cursor_due) - int64_t(SDL_GetTicks64());
        ms = static_cast<int>(std::clamp<int64_t>(until, 0, ms));
    }
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

uint64_t SdlWindow::Ticks() const { return SDL_GetTicks64(); }

void SdlWindow::Present(const uint8_t* pixels, int pitch, int width, int height, const std::vector<WindowRect>& dirty) {
    Impl& m = *impl_;
    // Only frames of the game's size are taken. The dirty rectangles, given as left, top, right
    // and bottom, are clipped to the picture and become x, y, width and height: left -5, top 10,
    // right 50, bottom 10 gives 0, 10, 50, 0 and is skipped.
    if (width != m.opt.game_width || height != m.opt.game_height) return;
    // Pixels outside every dirty rectangle keep their old values, zero before any frame.
    m.frame.resize(size_t(width) * size_t(height) * 4);
    const size_t row = size_t(width) * 4;
    std::vector<SDL_Rect> rects;
    for (const WindowRect& r : dirty) {
        SDL_Rect rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width),
                      std::min(r.bottom, height)};
        rect.w -= rect.x;
        rect.h -= rect.y;
        if (rect.w <= 0 || rect.h <= 0) continue;
        rects.push_back(rect);
        for (int y = rect.y; y < rect.y + rect.h; ++y)
            std::memcpy(m.frame.data() + size_t(y) * row + size_t(rect.x) * 4,
                        pixels + size_t(y) * size_t(pitch) + size_t(rect.x) * 4,
                        size_t(rect.w) * 4);
    }
    // Only the changed rectangles go into the texture, from the kept copy.
    for (const SDL_Rect& rect : rects)
        if (m.texture) SDL_UpdateTexture(m.texture, &rect, m.FrameAt(rect.x, rect.y), int(row));
    // The first frame is always drawn whole; later ones try the surface fast path and draw the
    // whole window when it is refused.
    if (m.has_frame && m.PresentRects(rects)) return;
    m.has_frame = true;
    m.Render(true);
}

void SdlWindow::SetFullScreen(bool on) {
    Impl& m = *impl_;
    if (on == m.full_screen) return;
    // The window is placed and sized by hand as well: without a window
    // manager the request to fill the screen changes nothing on the screen
    // while SDL takes the window for the screen's size, and the picture
    // would be cut. With one, the full-screen state decides.
    if (on) {
        // The windowed place and size are kept, to be restored on leaving full screen.
        SDL_GetWindowPosition(m.window, &m.windowed.x, &m.windowed.y);
        SDL_GetWindowSize(m.window, &m.windowed.w, &m.windowed.h);
        SDL_Rect screen;
        // A failed display query gives a negative index, taken as display 0.
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(m.window), 0), &screen) == 0) {
            SDL_SetWindowBordered(m.window, SDL_FALSE);
            SDL_SetWindowPosition(m.window, screen.x, screen.y);
            SDL_SetWindowSize(m.window, screen.w, screen.h);
        }
    }
    // When SDL refuses the switch nothing more is done, and full_screen keeps its old value.
    if (SDL_SetWindowFullscreen(m.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    // windowed.w stays 0 until full screen has been entered once.
    if (!on && m.windowed.w > 0) {
        SDL_SetWindowBordered(m.window, SDL_TRUE);
        SDL_SetWindowSize(m.window, m.windowed.w, m.windowed.h);
        SDL_SetWindowPosition(m.window, m.windowed.x, m.windowed.y);
    }
    m.full_screen = on;
    // Either way the toolbar starts hidden in full screen, and the layout is made again, since the
    // room kept for the toolbar changes.
    m.pointer_on_top = false;
    SDL_ShowCursor(SDL_ENABLE);
    m.Relayout();
}

bool SdlWindow::IsFullScreen() const { return impl_->full_screen; }

std::vector<DisplayMode> SdlWindow::DisplayModes() const {
    std::vector<DisplayMode> modes;
    // The modes of the display the window is on, display 0 when that cannot be told; a mode that
    // cannot be read is skipped.
    int display = SDL_GetWindowDisplayIndex(impl_->window);
    int n = SDL_GetNumDisplayModes(std::max(display, 0));
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode dm;
        if (SDL_GetDisplayMode(std::max(display, 0), i, &dm) != 0) continue;
        int bits = static_cast<int>(SDL_BITSPERPIXEL(dm.format));
        // 24-bit modes are reported as 32 bits.
        modes.push_back({dm.w, dm.h, bits == 24 ? 32 : bits, dm.refresh_rate});
    }
    return modes;
}

void SdlWindow::SetTitle(const std::string& utf8) { SDL_SetWindowTitle(impl_->window, utf8.c_str()); }

bool SdlWindow::ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    Impl& m = *impl_;
    // Draws the picture alone without presenting, so the toolbar and any box stay out of what is
    // read; the picture is read at its scaled size, not the game's, and the window is then drawn
    // and presented as usual.
    m.Render(false, true);
    width = m.layout.width;
    height = m.layout.height;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    SDL_Rect r{m.layout.x, m.layout.y, width, height};
    bool ok = SDL_RenderReadPixels(m.renderer, &r, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) == 0;
    m.Render(true);
    return ok;
}

MsgResult SdlWindow::Show(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon,
                          MsgResult headless_answer) {
    // Blocks in its own event loop, drawing about every 30 ms, until a button, Enter, Escape or
    // closing the window gives the answer; the events read here never reach Poll.
    Impl& m = *impl_;
    // The answer starts as headless_answer, the one closing the window leaves.
    Impl::Box box{text, caption, buttons, headless_answer};
    m.box = &box;
    while (!box.answered) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            ImGui::SetCurrentContext(m.gui);
            ImGui_ImplSDL2_ProcessEvent(&ev);
            if (ev.type == SDL_QUIT) {
                box.answered = true;  // closing the window takes the default answer
            } else if (ev.type == SDL_KEYDOWN && (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER)) {
                // Enter takes Yes for a yes/no box and Ok for any other.
                box.answer = buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
                box.answered = true;
            } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_ESCAPE && buttons != MsgButtons::Ok) {
                box.answer = buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
                box.answered = true;
            } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                m.OnSystemChange(SystemChange::Resized);
            } else if (ev.type == SDL_RENDER_DEVICE_RESET) {
                m.OnSystemChange(SystemChange::DeviceReset);
            } else if (ev.type == SDL_MOUSEMOTION) {
                m.pointer_x = static_cast<float>(ev.motion.x);
                m.pointer_y = static_cast<float>(ev.motion.y);
            } else if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) {
                m.pointer_x = static_cast<float>(ev.button.x);
                m.pointer_y = static_cast<float>(ev.button.y);
            }
        }
        m.Render(true);
        SDL_WaitEventTimeout(nullptr, 30);
    }
    m.box = nullptr;
    m.needs_render = true;
    // Toolbar clicks made while the box was up are dropped.
    m.queued.clear();
    return box.answer;
}

void SdlWindow::MoveCursor(int32_t x, int32_t y) {
    // Nothing before a layout exists.
    if (impl_->layout.game_width <= 0 || impl_->layout.game_height <= 0) return;
    const SDL_Point p = impl_->GameToWindow(x, y);
    SDL_WarpMouseInWindow(impl_->window, p.x, p.y);
}

void SdlWindow::StartTextInput(const WindowRect& caret) {
    const SDL_Point a = impl_->GameToWindow(caret.left, caret.top);
    const SDL_Point b = impl_->GameToWindow(caret.right, caret.bottom);
    // The caret in window points, at least one point each way, tells the input method where to put
    // its window.
    SDL_Rect r{a.x, a.y, std::max(b.x - a.x, 1), std::max(b.y - a.y, 1)};
    SDL_SetTextInputRect(&r);
    // Started once; the rectangle moves on every call.
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void SdlWindow::StopTextInput() {
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
}

std::string SdlWindow::ClipboardText() {
    if (!SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void SdlWindow::SetClipboardText(const std::string& utf8) {
    SDL_SetClipboardText(utf8.c_str());
}

void SdlWindow::SetCursor(const GameCursor* cursor) {
    Impl& m = *impl_;
    // Replaces the cursor: the old ones are freed, then one SDL cursor is made per frame, with a
    // null kept where one fails so step indexes still match. Null or no frames leaves the default
    // cursor.
    m.FreeCursors();
    if (!cursor || cursor->frames.empty()) return;
    for (const CursorImage& img : cursor->frames) {
        // The surface borrows the frame's pixels and is freed as soon as the cursor is made from
        // it.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img.argb.data()), img.width, img.height,
                                                            32, img.width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Cursor* c = s ? SDL_CreateColorCursor(s, img.hot_x, img.hot_y) : nullptr;
        if (s) SDL_FreeSurface(s);
        m.cursors.push_back(c);
    }
    m.cursor_steps = cursor->steps;
    m.cursor_step = 0;
    // The first step's picture is shown, or picture 0 when there are no steps or that index is
    // past the list.
    int first = m.cursor_steps.empty() ? 0 : m.cursor_steps[0].first;
    if (size_t(first) >= m.cursors.size()) first = 0;
    if (m.cursors[size_t(first)]) SDL_SetCursor(m.cursors[size_t(first)]);
    // The first step's time, at least 1 ms, starts the animation clock.
    if (!m.cursor_steps.empty()) m.cursor_due = SDL_GetTicks64() + uint64_t(std::max<int32_t>(m.cursor_steps[0].second, 1));
}

void SdlWindow::SetClientSize(int width, int height) {
    SDL_SetWindowSize(impl_->window, std::max(width, 1), std::max(height, 1));
}

void SdlWindow::OnSystemChange(SystemChange change) {
    impl_->OnSystemChange(change);
}

MsgResult SystemDialogs::Show(const std::string& text, const std::string& caption,
                              MsgButtons buttons, MsgIcon icon, MsgResult headless_answer) {
    // The message also goes to stderr, through StderrDialogs, before the system box.
    StderrDialogs().Show(text, caption, buttons, icon, headless_answer);
    return ShowSystemMessageBox(text, caption, buttons, icon, headless_answer);
}

MsgResult ShowSystemMessageBox(const std::string& text, const std::string& caption,
                               MsgButtons buttons, MsgIcon icon, MsgResult headless_answer) {
    const std::string shown = EnglishMessage(text);
    const std::string title = EnglishCaption(caption);
    // Enter takes the first answer, Escape the last.
    const auto labels = ButtonLabels(buttons);
    // Each button's id is its MsgResult value, read back from pressed.
    std::vector<SDL_MessageBoxButtonData> keys;
    for (size_t i = 0; i < labels.size(); ++i) {
        Uint32 flags = (i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0) |
                       (i + 1 == labels.size() ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
        keys.push_back({flags, int(labels[i].second), labels[i].first.c_str()});
    }
    const Uint32 kind = icon == MsgIcon::Error     ? SDL_MESSAGEBOX_ERROR
                        : icon == MsgIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                   : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData box{kind,        nullptr, title.c_str(), shown.c_str(), int(keys.size()),
                           keys.data(), nullptr};
    // With the video system up SDL draws the box itself (otherwise it only
    // tries helper programs that may not be there).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return headless_answer;
    int pressed = -1;
    // No button pressed (pressed stays -1) or a failure gives headless_answer.
    const bool shown_ok = SDL_ShowMessageBox(&box, &pressed) == 0 && pressed >= 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown_ok ? static_cast<MsgResult>(pressed) : headless_answer;
}

std::string SdlWindow::RendererName() const {
    SDL_RendererInfo info;
    // "unknown" when SDL cannot describe the renderer.
    if (SDL_GetRendererInfo(impl_->renderer, &info) != 0) return "unknown";
    return info.name;
}

}  // namespace mivo
