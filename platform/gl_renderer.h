#pragma once
// Draws the render data of the engine's scenes with OpenGL 3.3 core (GLES 3.0 shaders):
// clear to the camera's background, opaque meshes and figures lit and flat shaded, then the
// translucent things (view cones, sprites, trails, particles) back to front. Only what lies in
// the camera's view is drawn, and the opaque renderers sharing a mesh and a colour go in one
// instanced draw.
#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/color.h"
#include "core/math.h"
#include "platform/gl_program.h"

namespace kr {
class Engine;
class Scene;
struct Mesh;
class SpriteRenderer;
class TrailRenderer;
class FigureRenderer;
class MeshRenderer;
class Camera;
}  // namespace kr

namespace kr::platform {

struct RenderStats {
    int drawCalls = 0;
    int opaque = 0, translucent = 0;  // renderers drawn
    int culled = 0;                   // renderers and figures left out as wholly out of view
    uint64_t triangles = 0;
};

// The savings the renderer makes, each of which leaves the picture as it was; switched off,
// they give the plain picture to compare against.
struct RenderOptions {
    bool cull = true;      // leave out what lies wholly out of view
    bool instance = true;  // one draw for the renderers sharing a mesh and a colour
    // Ground marks (the view cones) in one colour without shadows; off: lit like any mesh,
    // darkened under the characters standing on them.
    bool flatGroundMarks = true;
    // Surfaces under shadows drawn first without them, then again with them only inside the
    // screen rectangles the shadows can reach.
    bool shadowPatches = true;
    // Flat ground marks built as a fan cut again into broad triangles over the same area.
    bool broadMarks = true;
    // The faces of a figure's blocks lying wholly inside another block of the same joint (a
    // hand in a glove, the top of a head under a cap) left out.
    bool trimHidden = true;
};

class GlRenderer {
  public:
    GlRenderer() = default;
    GlRenderer(const GlRenderer&) = delete;
    ~GlRenderer();

    // Needs a current GL context; false (and `error`) if the shaders do not build.
    bool init(std::string* error = nullptr);
    void shutdown();
    // Draws the active scene (and the objects kept across loads) through the main camera into
    // the bound framebuffer, over a viewport of width x height pixels.
    void render(Engine& engine, int width, int height);
    const RenderStats& stats() const { return stats_; }
    void setOptions(const RenderOptions& options) { options_ = options; }

  private:
    struct GpuMesh {
        std::weak_ptr<Mesh> source;
        uint64_t version = 0;
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
        uint64_t lastUsed = 0;
        Vec3 lo, hi;  // bounds in the mesh's own space
    };
    struct FlatVertex {
        float x, y, z, u, v, r, g, b, a;
    };
    // Per instance of a lit draw: the model matrix and the colour.
    struct Instance {
        float model[16];
        float color[4];
    };
    // One lit draw: `count` instances of a mesh from `first` on in the frame's instance buffer,
    // with the shadows that can fall on any of them.
    // A screen rectangle where shadows can fall on a draw, with those shadows and the draw's
    // instances they reach (`count` from `first` on in the instance buffer).
    struct Patch {
        int x0, y0, x1, y1;  // pixels, the far side exclusive
        std::vector<float> blobs;
        size_t first = 0, count = 0;
    };
    struct LitDraw {
        GpuMesh* mesh;
        bool closed;
        bool rim;  // characters' outline light
        size_t first, count;
        std::vector<float> blobs;
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};  // world bounds of the instances
        std::vector<Patch> patches{};  // opaque draws carrying shadows, when patches are on
    };
    struct Frame;

    // The steps of a frame, in order.
    Camera* beginFrame(Engine& engine, int width, int height);
    void setUpView(const Camera& camera, int width, int height, Frame& f);
    void collect(Scene& scene, Frame& f);
    void gatherShadows(Frame& f);
    void planFigures(Frame& f);
    void planOpaque(Frame& f);
    void planTranslucent(Frame& f);
    void uploadInstances();
    void drawOpaque(const Frame& f);
    void drawTranslucent(Frame& f, double now);
    void endFrame();

    void destroyPrograms();
    GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void dropUnused();
    // The shadows (x, y, z, radius each) that can fall within the world bounds lo..hi.
    void blobsNear(const Frame& f, Vec3 lo, Vec3 hi, std::vector<float>& out) const;
    // The figure's body parts, then its pieces, each without its hidden faces (null: whole).
    const std::vector<std::shared_ptr<Mesh>>& trimmedBlocks(const FigureRenderer& fr);
    size_t addInstance(const Mat4& model, const Color& color);
    // The patches of an opaque draw whose instances are `members` (into the frame's opaque).
    void planPatches(const Frame& f, LitDraw& d, const std::vector<size_t>& members);
    // Opaque draws carrying shadows go through the patches of `f`; null draws them whole.
    void drawLit(const LitDraw& d, const Frame* f = nullptr);
    void drawInstances(const LitDraw& d, size_t first, size_t count, const float* blobs,
                       GLint blobCount);
    void addQuad(Vec3 centre, Vec3 halfX, Vec3 halfY, Color color);
    void addSprite(const SpriteRenderer& sprite, const Frame& f);
    void addTrail(const TrailRenderer& trail, const Frame& f, double now);
    void addGroundMark(const MeshRenderer& mr);
    // Shape -1 goes through the plain program, kOneColour through its flat-coloured build, the
    // others through the shape masks.
    static constexpr int kOneColour = -2;
    void drawFlat(const std::vector<FlatVertex>& verts, GLenum mode, int shape);
    void useProgram(const GlProgram& p);

    bool isGroundMark(const MeshRenderer& mr) const;

    bool ready_ = false;
    RenderOptions options_;
    struct LitProgram {
        GlProgram program;
        GLint viewProj = -1, camPos = -1, light = -1, blobs = -1, blobCount = -1;
    };
    // [with the shadow loop][with the rim]: a draw goes through the least its pixels need.
    LitProgram lit_[2][2];
    GlProgram flat_, plain_, oneColour_;
    GLint flatViewProj_ = -1, flatShape_ = -1, plainViewProj_ = -1, oneColourViewProj_ = -1;
    GLuint currentProgram_ = 0;
    GLuint flatVao_ = 0, flatVbo_ = 0, instanceVbo_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    uint64_t frame_ = 0;
    RenderStats stats_;
    std::vector<FlatVertex> scratch_, strip_;
    std::vector<Vec3> corners_;                 // a ground mark's corners in the world
    std::vector<uint32_t> fan_, rim_;           // and its triangles, recut
    std::vector<std::pair<Vec3, float>> line_;  // a trail's points and ages
    std::vector<Instance> instances_;           // this frame's, uploaded once
    // By costume (each piece's joint, mesh and place), as trimmedBlocks gives them, with the
    // pieces' meshes: a mesh freed and a new one at the same address are told apart.
    struct Costume {
        std::vector<std::weak_ptr<Mesh>> sources;
        std::vector<std::shared_ptr<Mesh>> blocks;
    };
    std::map<std::vector<uint32_t>, Costume> costumes_;
    std::vector<LitDraw> opaqueDraws_;
};

}  // namespace kr::platform
