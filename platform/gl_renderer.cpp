#include "platform/gl_renderer.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/engine.h"
#include "platform/gl_shaders.h"

namespace kr::platform {

namespace {

// Towards the key light: high, a little to the right and in front of a camera looking +z.
const Vec3 kLight = normalize(Vec3{0.35f, 1.0f, -0.45f});
const Color kNoCameraBackground{0.06f, 0.06f, 0.08f, 1};

void toFloats(Color c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

struct GlRenderer::Frame {
    Mat4 viewProj;
    Mat4 view;
    Vec3 camPos, camRight, camUp;
    std::vector<std::pair<float, MeshRenderer*>> opaque;  // with the view depth
    std::vector<FigureRenderer*> figures;
    struct Translucent {
        float depth;
        RenderComponent* item;
    };
    std::vector<Translucent> translucent;
    std::vector<float> blobs;  // x, y, z, radius
    float depthOf(Vec3 p) const { return -view.transformPoint(p).z; }
};

GlRenderer::~GlRenderer() { shutdown(); }

bool GlRenderer::init(std::string* error) {
    if (ready_) return true;
    if (!lit_.build(shaders::litVertex, shaders::litFragment, error)) return false;
    if (!flat_.build(shaders::flatVertex, shaders::flatFragment, error)) {
        lit_.destroy();
        return false;
    }
    litModel_ = lit_.uniform("uModel");
    litViewProj_ = lit_.uniform("uViewProj");
    litColor_ = lit_.uniform("uColor");
    litCamPos_ = lit_.uniform("uCamPos");
    litLight_ = lit_.uniform("uLight");
    litRim_ = lit_.uniform("uRim");
    litBlobs_ = lit_.uniform("uBlobs");
    litBlobCount_ = lit_.uniform("uBlobCount");
    flatViewProj_ = flat_.uniform("uViewProj");
    flatShape_ = flat_.uniform("uShape");

    glGenVertexArrays(1, &flatVao_);
    glGenBuffers(1, &flatVbo_);
    glBindVertexArray(flatVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    const GLsizei stride = sizeof(FlatVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)(5 * sizeof(float)));
    glBindVertexArray(0);
    ready_ = true;
    return true;
}

void GlRenderer::shutdown() {
    if (!ready_) return;
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    meshes_.clear();
    figureMeshes_.clear();
    glDeleteVertexArrays(1, &flatVao_);
    glDeleteBuffers(1, &flatVbo_);
    lit_.destroy();
    flat_.destroy();
    ready_ = false;
}

GlRenderer::GpuMesh* GlRenderer::upload(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->indices.empty() || mesh->vertices.empty()) return nullptr;
    GpuMesh& g = meshes_[mesh.get()];
    g.lastUsed = frame_;
    // A mesh freed and a new one at the same address: the weak handle tells them apart.
    bool same = !g.source.expired() && g.source.lock() == mesh;
    if (same && g.version == mesh->version && g.vao) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), (void*)0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    // Indices past the vertex array would read outside the buffer: drop such triangles.
    std::vector<uint32_t> indices;
    indices.reserve(mesh->indices.size());
    const auto n = uint32_t(mesh->vertices.size());
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
        if (a < n && b < n && c < n) indices.insert(indices.end(), {a, b, c});
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->vertices.size() * sizeof(Vec3)),
                 mesh->vertices.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    g.source = mesh;
    g.version = mesh->version;
    g.lo = mesh->boundsMin();
    g.hi = mesh->boundsMax();
    g.count = GLsizei(indices.size());
    return g.count ? &g : nullptr;
}

void GlRenderer::dropUnused() {
    // Meshes not drawn for a while (destroyed objects, old view-cone meshes) give their buffers
    // back.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastUsed > 120 || it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::collect(Scene& scene, Frame& f) {
    for (const auto& obj : scene.objects()) {
        SceneObject& o = *obj;
        if (!o.activeInHierarchy() || o.dying()) continue;
        for (const auto& comp : o.components()) {
            if (!comp->enabled() || comp->destroyed()) continue;
            auto* rc = dynamic_cast<RenderComponent*>(comp.get());
            if (!rc) continue;
            switch (rc->renderKind()) {
                case RenderKind::Mesh: {
                    auto* mr = static_cast<MeshRenderer*>(rc);
                    if (!mr->mesh || !mr->sharedMaterial) break;
                    if (mr->opacity <= 0.f) break;
                    if (mr->sharedMaterial->translucent() || mr->opacity < 1.f)
                        f.translucent.push_back({f.depthOf(o.position()), rc});
                    else
                        f.opaque.push_back({f.depthOf(o.position()), mr});
                    break;
                }
                case RenderKind::Sprite:
                case RenderKind::Trail:
                    f.translucent.push_back({f.depthOf(o.position()), rc});
                    break;
                case RenderKind::Particles: {
                    auto* ps = static_cast<ParticleSystem*>(rc);
                    if (ps->particles().empty()) break;
                    Vec3 c{};
                    for (const auto& p : ps->particles()) c += p.position;
                    f.translucent.push_back({f.depthOf(c / float(ps->particles().size())), rc});
                    break;
                }
                case RenderKind::Figure:
                    f.figures.push_back(static_cast<FigureRenderer*>(rc));
                    break;
            }
        }
    }
}

void GlRenderer::drawMesh(const std::shared_ptr<Mesh>& mesh, const Mat4& model,
                          const float color[4], float rim) {
    GpuMesh* g = upload(mesh);
    if (!g) return;
    if (mesh->closed)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glUniformMatrix4fv(litModel_, 1, GL_FALSE, model.m);
    glUniform4fv(litColor_, 1, color);
    selectBlobs(*g, model);
    glUniform1f(litRim_, rim);
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += uint64_t(g->count / 3);
}

void GlRenderer::selectBlobs(const GpuMesh& g, const Mat4& model) {
    // Only the shadows that can fall on this mesh go to the shader: a loop over every
    // character for every pixel halves the frame rate of a software rasteriser.
    nearBlobs_.clear();
    if (blobs_ && !blobs_->empty()) {
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < 8; ++i) {
            Vec3 c{i & 1 ? g.hi.x : g.lo.x, i & 2 ? g.hi.y : g.lo.y, i & 4 ? g.hi.z : g.lo.z};
            Vec3 w = model.transformPoint(c);
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
        const auto& b = *blobs_;
        for (size_t i = 0; i + 3 < b.size() && nearBlobs_.size() < 4 * size_t(shaders::kMaxBlobs);
             i += 4) {
            float x = b[i], y = b[i + 1], z = b[i + 2], r = b[i + 3];
            if (x + r < lo.x || x - r > hi.x || z + r < lo.z || z - r > hi.z) continue;
            if (y + 0.15f < lo.y || y - 4.f > hi.y) continue;  // the shader's reach below the feet
            nearBlobs_.insert(nearBlobs_.end(), {x, y, z, r});
        }
    }
    auto count = GLint(nearBlobs_.size() / 4);
    if (count == 0 && lastBlobCount_ == 0) return;
    glUniform1i(litBlobCount_, count);
    if (count) glUniform4fv(litBlobs_, count, nearBlobs_.data());
    lastBlobCount_ = count;
}

void GlRenderer::drawFigure(const FigureRenderer& fr) {
    Mat4 joints[kJointCount];
    fr.jointMatrices(joints);
    float body[4], piece[4];
    toFloats(fr.bodyMaterial ? fr.bodyMaterial->color : Color::white(), body);
    body[3] = 1;
    // The whole body as one mesh in world space: one draw instead of one per block.
    // A buffer per figure of the frame: refilling one buffer that a queued draw still reads
    // would make the driver wait for that draw.
    if (figuresDrawn_ >= figureMeshes_.size()) {
        figureMeshes_.push_back(std::make_shared<Mesh>());
        figureMeshes_.back()->closed = true;
    }
    const auto& mesh = figureMeshes_[figuresDrawn_++];
    Mesh& all = *mesh;
    all.vertices.clear();
    all.indices.clear();
    for (const auto& part : FigureRenderer::bodyParts()) {
        Mat4 m = joints[part.joint] * Mat4::trs(part.centre, Quat::identity(), part.size);
        const Mesh& block = part.round ? *Mesh::sphere() : *Mesh::box();
        auto base = uint32_t(all.vertices.size());
        for (Vec3 v : block.vertices) all.vertices.push_back(m.transformPoint(v));
        for (uint32_t i : block.indices) all.indices.push_back(base + i);
    }
    all.markChanged();
    drawMesh(mesh, Mat4{}, body, 1.f);
    for (const auto& p : fr.pieces) {
        if (p.joint < 0 || p.joint >= kJointCount || !p.mesh) continue;
        const float* color = body;
        if (p.material) {
            toFloats(p.material->color, piece);
            piece[3] = 1;
            color = piece;
        }
        drawMesh(p.mesh, joints[p.joint] * Mat4::trs(p.offset, p.rotation, p.scale), color, 1.f);
    }
}

void GlRenderer::addQuad(Vec3 c, Vec3 ax, Vec3 ay, Color k) {
    auto v = [&](float u, float w) {
        Vec3 p = c + ax * u + ay * w;
        return FlatVertex{p.x, p.y, p.z, u, w, k.r, k.g, k.b, k.a};
    };
    scratch_.insert(scratch_.end(), {v(-1, -1), v(1, -1), v(1, 1), v(-1, -1), v(1, 1), v(-1, 1)});
}

void GlRenderer::addSprite(const SpriteRenderer& sr, const Frame& f) {
    const SceneObject& o = sr.object();
    Vec3 s = o.lossyScale();
    float hx = sr.size.x * 0.5f, hy = sr.size.y * 0.5f;
    if (sr.billboard)
        addQuad(o.position(), f.camRight * (hx * s.x), f.camUp * (hy * s.y), sr.color);
    else  // flat on the local XZ plane, the mark's top towards local +z
        addQuad(o.position(), o.localToWorldDirection({1, 0, 0}) * (hx * s.x),
                o.localToWorldDirection({0, 0, 1}) * (hy * s.z), sr.color);
}

void GlRenderer::addTrail(const TrailRenderer& tr, const Frame& f, double now) {
    const auto& pts = tr.points();
    float life = std::max(tr.time, 1e-4f);
    // Head first: the object's position, then the recorded points newest to oldest, each
    // with its age as a share of the trail's time (0 head, 1 tail).
    line_.clear();
    line_.push_back({tr.object().position(), 0.f});
    for (auto it = pts.rbegin(); it != pts.rend(); ++it)
        line_.push_back({it->position, clamp01(float(now - it->time) / life)});
    if (line_.size() < 2) return;
    for (size_t i = 0; i < line_.size(); ++i) {
        Vec3 p = line_[i].first;
        Vec3 a = line_[i > 0 ? i - 1 : 0].first, b = line_[std::min(i + 1, line_.size() - 1)].first;
        // Across the path and facing the camera; narrowing to nothing at the tail.
        Vec3 side = normalize(cross(b - a, f.camPos - p));
        float age = line_[i].second;
        float half = tr.width * 0.5f * (1 - age);
        Color k = tr.colorGradient.evaluate(age);
        Vec3 l = p - side * half, r = p + side * half;
        scratch_.push_back({l.x, l.y, l.z, age, -1, k.r, k.g, k.b, k.a});
        scratch_.push_back({r.x, r.y, r.z, age, 1, k.r, k.g, k.b, k.a});
    }
}

void GlRenderer::drawFlat(const std::vector<FlatVertex>& verts, GLenum mode, int shape) {
    if (verts.empty()) return;
    glBindVertexArray(flatVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(FlatVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glUniform1i(flatShape_, shape);
    glDrawArrays(mode, 0, GLsizei(verts.size()));
    ++stats_.drawCalls;
    stats_.triangles +=
        mode == GL_TRIANGLES ? verts.size() / 3 : (verts.size() >= 2 ? verts.size() - 2 : 0);
}

void GlRenderer::render(Engine& engine, int width, int height) {
    stats_ = {};
    if (!ready_ || width <= 0 || height <= 0) return;
    ++frame_;
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    Camera* camera =
        engine.hasActiveScene() ? engine.activeScene().mainCameraComponent<Camera>() : nullptr;
    if (camera && !(camera->live())) camera = nullptr;
    Color bg = camera ? camera->backgroundColor : kNoCameraBackground;
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    glClearDepthf(1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!camera) return;

    Frame f;
    const SceneObject& camObj = camera->object();
    f.view = camera->viewMatrix();
    f.viewProj = camera->projectionMatrix(float(width) / float(height)) * f.view;
    f.camPos = camObj.position();
    f.camRight = camObj.right();
    f.camUp = camObj.up();
    collect(engine.activeScene(), f);
    collect(engine.persistentScene(), f);
    for (auto [depth, mr] : f.opaque)
        if (mr->blobShadow > 0) {
            Vec3 p = mr->object().position();
            f.blobs.insert(f.blobs.end(), {p.x, p.y, p.z, mr->blobShadow});
        }
    for (auto* fr : f.figures)
        if (fr->shadowRadius > 0) {
            Vec3 p = fr->object().position();
            Vec3 s = fr->object().lossyScale();
            f.blobs.insert(f.blobs.end(),
                           {p.x, p.y, p.z, fr->shadowRadius * fr->scale * std::max(s.x, s.z)});
        }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // the view mirrors z, so outward windings arrive clockwise
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    glUseProgram(lit_.id());
    glUniform1i(litBlobCount_, 0);
    lastBlobCount_ = 0;
    glUniformMatrix4fv(litViewProj_, 1, GL_FALSE, f.viewProj.m);
    glUniform3f(litCamPos_, f.camPos.x, f.camPos.y, f.camPos.z);
    glUniform3f(litLight_, kLight.x, kLight.y, kLight.z);
    blobs_ = &f.blobs;
    float color[4];
    figuresDrawn_ = 0;
    for (auto* fr : f.figures) {
        drawFigure(*fr);
        ++stats_.opaque;
    }
    // Near to far, so hidden pixels fail the depth test before shading.
    std::stable_sort(f.opaque.begin(), f.opaque.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto [depth, mr] : f.opaque) {
        toFloats(mr->sharedMaterial->color, color);
        color[3] = 1;
        drawMesh(mr->mesh, mr->object().localToWorldMatrix(), color,
                 mr->blobShadow > 0 ? 1.f : 0.f);
        ++stats_.opaque;
    }

    // Translucent pass: far to near, blended, testing but not writing depth.
    std::stable_sort(
        f.translucent.begin(), f.translucent.end(),
        [](const Frame::Translucent& a, const Frame::Translucent& b) { return a.depth > b.depth; });
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -2.f);  // marks lying on a floor win over it
    glUseProgram(flat_.id());
    glUniformMatrix4fv(flatViewProj_, 1, GL_FALSE, f.viewProj.m);
    GLuint current = flat_.id();
    auto use = [&](GlProgram& p) {
        if (current == p.id()) return;
        current = p.id();
        glUseProgram(current);
    };
    for (const auto& t : f.translucent) {
        ++stats_.translucent;
        switch (t.item->renderKind()) {
            case RenderKind::Mesh: {
                auto* mr = static_cast<MeshRenderer*>(t.item);
                use(lit_);
                toFloats(mr->sharedMaterial->color, color);
                color[3] *= mr->opacity;
                drawMesh(mr->mesh, mr->object().localToWorldMatrix(), color, 0.f);
                glDisable(GL_CULL_FACE);
                break;
            }
            case RenderKind::Sprite: {
                auto* sr = static_cast<SpriteRenderer*>(t.item);
                scratch_.clear();
                addSprite(*sr, f);
                use(flat_);
                drawFlat(scratch_, GL_TRIANGLES, int(sr->shape));
                break;
            }
            case RenderKind::Trail:
                scratch_.clear();
                addTrail(*static_cast<TrailRenderer*>(t.item), f, engine.time.gameTime());
                use(flat_);
                drawFlat(scratch_, GL_TRIANGLE_STRIP, -1);
                break;
            case RenderKind::Particles:
                scratch_.clear();
                for (const auto& p : static_cast<ParticleSystem*>(t.item)->particles())
                    addQuad(p.position, f.camRight * (p.size * 0.5f), f.camUp * (p.size * 0.5f),
                            p.color);
                use(flat_);
                drawFlat(scratch_, GL_TRIANGLES, int(SpriteShape::Circle));
                break;
            case RenderKind::Figure:
                break;
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    blobs_ = nullptr;
    if (frame_ % 60 == 0) dropUnused();
}

}  // namespace kr::platform
