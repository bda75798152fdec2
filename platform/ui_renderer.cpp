/*
 * Draws the engine's list of labels, buttons and images through an ImGui context of its own,
 * inside one bare window that covers the drawable. init must succeed before draw does anything.
 * Each frame, draw maps the widgets' logical rectangles to drawable pixels and adds text or shapes
 * to the window's draw list in list order, so later widgets cover earlier ones. init, draw and
 * shutdown switch to this context and then put back the one that was current, so other ImGui use
 * in the process is not disturbed.
 */
#include "platform/ui_renderer.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_system.h"
#include "platform/gl_window.h"

namespace kr::platform {

namespace {

// Glyphs are rasterised once at this height and scaled to each widget's size.
constexpr float kFontBakeSize = 64.f;

// Tried in this order; the first file that opens and loads is used.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
};

// Channels that are not finite become 0, because std::clamp would hand a NaN straight through.
// Alpha is scaled before clamping: 0.8 with a scale of 0.5 gives 0.4.
ImU32 toImColor(Color c, float alphaScale = 1.f) {
    auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; };
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a * alphaScale)));
}

// Alpha is left alone so that a darker colour does not also turn see-through.
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Logical screen pixels to drawable pixels: the logical frame fitted and centred, as the
// scene is drawn.
struct ToDrawable {
    // These defaults map a point to itself and stay in force when the fitted frame is empty. If a
    // logical 540 by 960 is fitted as 1080 by 1920, both factors become 2, and x0, y0 is the
    // frame's corner.
    float sx = 1, sy = 1, x0 = 0, y0 = 0;
    ToDrawable(Vec2 logical, int w, int h) {
        Viewport v = fitAspect(w, h, int(logical.x), int(logical.y));
        if (v.width <= 0 || v.height <= 0) return;
        sx = float(v.width) / logical.x;
        sy = float(v.height) / logical.y;
        x0 = float(v.x);
        y0 = float(v.y);
    }
    ImVec2 operator()(Vec2 p) const { return {x0 + p.x * sx, y0 + p.y * sy}; }
};

// Drawable pixels with y growing downward, so min is the top left corner.
struct Box {
    ImVec2 min, max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    ImVec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

// Lines of text inside a box, each aligned on its own, the block centred vertically.
void drawText(ImDrawList* dl, ImFont* font, float size, const Box& box, TextAlign align,
              std::string_view text, ImU32 col) {
    if (text.empty() || size <= 0.5f) return;
    int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
    float lineHeight = size * 1.15f;
    // The last term centres the glyphs in their line's extra height. Two lines of size 20 have a
    // lineHeight of 23, so the first starts 23 - 1.5 = 21.5 above the centre.
    float y = box.center().y - lines * lineHeight * 0.5f + (lineHeight - size) * 0.5f;
    size_t start = 0;
    // The <= lets a trailing newline produce its empty last line, matching the count in lines.
    // After the final line start is text.size() + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const char* b = text.data() + start;
        const char* e = text.data() + end;
        float w = font->CalcTextSizeA(size, FLT_MAX, 0.f, b, e).x;
        float x = align == TextAlign::Left    ? box.min.x
                  : align == TextAlign::Right ? box.max.x - w
                                              : box.center().x - w * 0.5f;
        dl->AddText(font, size, ImVec2(std::round(x), std::round(y)), col, b, e);
        y += lineHeight;
        start = end + 1;
    }
}

void drawShape(ImDrawList* dl, ImageShape shape, const Box& b, ImU32 col) {
    ImVec2 c = b.center();
    // Half the shorter side, so circles, stars and marks keep their proportions in a box that is
    // not square. Rect, RoundedRect and Triangle stretch with the box instead.
    float r = std::min(b.width(), b.height()) * 0.5f;
    switch (shape) {
        case ImageShape::Rect:
            dl->AddRectFilled(b.min, b.max, col);
            break;
        case ImageShape::RoundedRect:
            dl->AddRectFilled(b.min, b.max, col, r * 0.5f);
            break;
        case ImageShape::Circle:
            dl->AddCircleFilled(c, r, col, 48);
            break;
        case ImageShape::Ring:
            // The stroke is centred on its radius: 0.88 r plus or minus 0.12 r covers 0.76 r to r,
            // so the ring's outer edge matches the Circle shape.
            dl->AddCircle(c, r * 0.88f, col, 48, r * 0.24f);
            break;
        case ImageShape::Star: {
            // Ten points alternating outer and inner radius, filled as a fan (not convex).
            ImVec2 pts[10];
            for (int i = 0; i < 10; ++i) {
                // Starts at -90 degrees, straight up when y points down, and advances 36 degrees a
                // point. Even points are the tips, odd ones the notches.
                float a = -1.5707963f + float(i) * 0.6283185f;
                float rr = i % 2 ? r * 0.45f : r;
                pts[i] = ImVec2(c.x + std::cos(a) * rr, c.y + std::sin(a) * rr);
            }
            // Without anti-aliasing, or the fringes of the fan's triangles show as seams.
            ImDrawListFlags flags = dl->Flags;
            dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
            for (int i = 0; i < 10; ++i) dl->AddTriangleFilled(c, pts[i], pts[(i + 1) % 10], col);
            // The flags belong to the whole draw list, so shapes added later would lose their
            // smooth edges without this.
            dl->Flags = flags;
            break;
        }
        case ImageShape::Triangle:
            dl->AddTriangleFilled(ImVec2(c.x, b.min.y), ImVec2(b.max.x, b.max.y),
                                  ImVec2(b.min.x, b.max.y), col);
            break;
        case ImageShape::Check: {
            ImVec2 pts[3] = {{c.x - r * 0.7f, c.y},
                             {c.x - r * 0.2f, c.y + r * 0.5f},
                             {c.x + r * 0.75f, c.y - r * 0.55f}};
            dl->AddPolyline(pts, 3, col, ImDrawFlags_None, r * 0.28f);
            break;
        }
        case ImageShape::Cross: {
            float k = r * 0.7f, t = r * 0.28f;
            dl->AddLine(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), col, t);
            dl->AddLine(ImVec2(c.x - k, c.y + k), ImVec2(c.x + k, c.y - k), col, t);
            break;
        }
    }
}

}  // namespace

// Fills the members only once the GL backend has started, so a failed call leaves the renderer not
// ready. The shutdown at the start lets a second call rebuild everything without leaking the first
// context.
bool UiRenderer::init(SDL_Window* window, void* glContext) {
    shutdown();
    if (!window || !glContext) return false;
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* ctx = ImGui::CreateContext();
    // CreateContext puts back a context that was already current, so the new one has to be
    // selected explicitly.
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of ImGui's own is saved
    io.LogFilename = nullptr;

    ImFont* font = nullptr;
    // Missing files are skipped by opening them with SDL first, since ImGui asserts when it cannot
    // open a font file.
    for (const char* path : kFontFiles)
        if (SDL_RWops* f = SDL_RWFromFile(path, "rb")) {
            SDL_RWclose(f);
            font = io.Fonts->AddFontFromFileTTF(path, kFontBakeSize);
            if (font) break;
        }
    if (!font) {
        // No system font: the built-in bitmap font, baked larger so scaling stays legible.
        ImFontConfig cfg;
        // The built-in font is drawn for 13 pixels; a whole multiple, 39 here, keeps its square
        // pixels even.
        cfg.SizePixels = 13.f * 3.f;
        font = io.Fonts->AddFontDefault(&cfg);
    }

    int profile = 0;
    // The shader version line must suit the context: GLES does not accept 330 core, and a desktop
    // core context need not accept 300 es.
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    bool es = profile == SDL_GL_CONTEXT_PROFILE_ES;
    const char* glsl = es ? "#version 300 es" : "#version 330 core";
    if (!ImGui_ImplOpenGL3_Init(glsl)) {
        ImGui::DestroyContext(ctx);
        ImGui::SetCurrentContext(previous);
        return false;
    }
    context_ = ctx;
    font_ = font;
    ready_ = true;
    ImGui::SetCurrentContext(previous);
    return true;
}

void UiRenderer::shutdown() {
    // Lets the destructor run after an explicit shutdown, and init call this before anything
    // exists.
    if (!context_) return;
    auto* ctx = static_cast<ImGuiContext*>(context_);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx);
    // The backend finds its data through the current ImGui context and deletes GL objects, so it
    // has to stop before that context is destroyed and while the GL context is still current.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(ctx);
    // If this context was itself the current one, restoring it would leave ImGui with a dangling
    // pointer.
    ImGui::SetCurrentContext(previous == ctx ? nullptr : previous);
    context_ = nullptr;
    font_ = nullptr;
    ready_ = false;
}

void UiRenderer::draw(Engine& engine, int drawableWidth, int drawableHeight) {
    if (!ready_ || drawableWidth <= 0 || drawableHeight <= 0) return;
    auto* ctx = static_cast<ImGuiContext*>(context_);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(drawableWidth), float(drawableHeight));
    // DisplaySize is already in drawable pixels, so ImGui must not scale for high-density screens
    // a second time.
    io.DisplayFramebufferScale = ImVec2(1, 1);
    float dt = engine.time.unscaledFrameTime();
    // ImGui asserts on a time step that is not positive, so a frame of zero length counts as 1/60
    // s.
    io.DeltaTime = dt > 0 ? dt : 1.f / 60.f;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Without padding or a border the drawing area reaches the edges of the drawable, so widgets
    // there are not clipped short.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::Begin("ui", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    auto* font = static_cast<ImFont*>(font_);

    ToDrawable map(engine.screenSize, drawableWidth, drawableHeight);
    UiLayout layout(engine.screenSize);
    // When the two axis factors differ, the smaller one keeps text from outgrowing its box.
    float textScale = layout.scale * std::min(map.sx, map.sy);  // reference to drawable pixels
    for (UIElement* e : UiSystem::drawList(engine)) {
        ImGui::PushID(e);
        UiRect r = layout.rectOf(*e);
        Box box{map(r.min), map(r.max)};
        switch (e->kind()) {
            case UiKind::Label: {
                auto* l = static_cast<UILabel*>(e);
                drawText(dl, font, l->fontSize * textScale, box, l->alignment, l->text,
                         toImColor(l->color, e->opacity));
                break;
            }
            case UiKind::Button: {
                auto* b = static_cast<UIButton*>(e);
                // Held darker, disabled faded: the player sees what a press would do.
                Color fill = b->held() ? scaled(b->color, 0.75f) : b->color;
                // Applies to fill and text alike: a disabled button with opacity 0.8 is drawn at
                // 0.4.
                float fade = (b->interactable ? 1.f : 0.5f) * e->opacity;
                dl->AddRectFilled(box.min, box.max, toImColor(fill, fade),
                                  std::min(box.width(), box.height()) * 0.3f);
                drawText(dl, font, b->fontSize * textScale, box, TextAlign::Center, b->text,
                         toImColor(b->textColor, fade));
                break;
            }
            case UiKind::Image: {
                auto* im = static_cast<UIImage*>(e);
                drawShape(dl, im->shape, box, toImColor(im->color, e->opacity));
                break;
            }
        }
        ImGui::PopID();
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
}

}  // namespace kr::platform
