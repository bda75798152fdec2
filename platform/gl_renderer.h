#pragma once
// Draws the render data of the engine's scenes with OpenGL 3.3 core (GLES 3.0 shaders):
// clear to the camera's background, opaque meshes and figures lit and flat shaded, then the
// translucent things (view cones, sprites, trails, particles) back to front.
#include <epoxy/gl.h>

#include <cstdint>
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
}  // namespace kr

namespace kr::platform {

struct RenderStats {
    int drawCalls = 0;
    int opaque = 0, translucent = 0;
    uint64_t triangles = 0;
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
    struct Frame;

    GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void dropUnused();
    void collect(Scene& scene, Frame& f);
    void drawMesh(const std::shared_ptr<Mesh>& mesh, const Mat4& model, const float color[4],
                  float rim);
    void selectBlobs(const GpuMesh& g, const Mat4& model);
    void drawFigure(const FigureRenderer& fr);
    void addQuad(Vec3 centre, Vec3 halfX, Vec3 halfY, Color color);
    void addSprite(const SpriteRenderer& sprite, const Frame& f);
    void addTrail(const TrailRenderer& trail, const Frame& f, double now);
    void drawFlat(const std::vector<FlatVertex>& verts, GLenum mode, int shape);

    bool ready_ = false;
    GlProgram lit_, flat_;
    GLint litModel_ = -1, litViewProj_ = -1, litColor_ = -1, litCamPos_ = -1, litLight_ = -1,
          litRim_ = -1, litBlobs_ = -1, litBlobCount_ = -1;
    GLint flatViewProj_ = -1, flatShape_ = -1;
    GLuint flatVao_ = 0, flatVbo_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    uint64_t frame_ = 0;
    RenderStats stats_;
    std::vector<FlatVertex> scratch_;
    std::vector<std::pair<Vec3, float>> line_;   // a trail's points and ages
    const std::vector<float>* blobs_ = nullptr;  // this frame's shadows: x, y, z, radius
    std::vector<float> nearBlobs_;
    std::vector<std::shared_ptr<Mesh>> figureMeshes_;  // one per figure drawn, refilled each frame
    size_t figuresDrawn_ = 0;
    GLint lastBlobCount_ = 0;
};

}  // namespace kr::platform
