// The graphics device the game draws through. Every call is recorded into the
// frame's command list; buffers and meshes keep a CPU copy of what was copied
// into them. Present closes the frame's list (it becomes LastFrame); the frame
// loop then hands it to an executor (OpenGL in the game, nothing in most
// tests), so the game's drawing can be checked without a GPU.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw/math3d.h"

namespace platform {

enum class RenderState : uint8_t {
    ZEnable,
    FillMode,
    CullMode,
    Ambient,
    AlphaBlendEnable,
    MultisampleAntialias,
    Count
};

constexpr uint32_t FILL_WIREFRAME = 2;
constexpr uint32_t FILL_SOLID = 3;
constexpr uint32_t CULL_NONE = 1;
constexpr uint32_t CULL_CW = 2;
constexpr uint32_t CULL_CCW = 3;

constexpr uint32_t CLEAR_TARGET = 1;
constexpr uint32_t CLEAR_ZBUFFER = 2;

constexpr uint32_t FVF_XYZ = 0x002;

enum class TransformState : uint8_t { World, View, Projection };

enum class PrimitiveType : uint8_t { LineStrip = 3, TriangleList = 4, TriangleStrip = 5 };

enum class BackBufferFormat : uint8_t { R5G6B5 = 0, X8R8G8B8 = 1 };

struct Color {
    float r, g, b, a;
};

struct Material {
    Color diffuse, ambient, specular, emissive;
    float power;
};

// Bytes on the CPU side. A version counter lets an executor re-upload only
// what changed since it last looked.
class Buffer {
  public:
    explicit Buffer(uint32_t length);
    uint32_t Length() const { return static_cast<uint32_t>(bytes_.size()); }
    // Offset and size 0, 0 lock the whole buffer. Fails past the end.
    bool Lock(uint32_t offset, uint32_t size, void** data);
    bool Unlock();
    const uint8_t* Data() const { return bytes_.data(); }
    uint64_t Id() const { return id_; }
    uint64_t Version() const { return version_; }

  private:
    std::vector<uint8_t> bytes_;
    uint64_t id_;
    uint64_t version_ = 0;
    bool locked_ = false;
};

class VertexBuffer : public Buffer {
  public:
    VertexBuffer(uint32_t length, uint32_t fvf) : Buffer(length), fvf_(fvf) {}
    uint32_t Fvf() const { return fvf_; }

  private:
    uint32_t fvf_;
};

class IndexBuffer : public Buffer {
  public:
    using Buffer::Buffer;
};

class Device;

// A mesh of position-only vertices, 16-bit indices and one attribute (subset
// id) per face.
class Mesh {
  public:
    Mesh(Device* device, uint32_t faces, uint32_t vertices);
    uint32_t NumFaces() const { return faces_; }
    uint32_t NumVertices() const { return vertices_.Length() / 12; }
    bool LockVertexBuffer(void** data);
    bool UnlockVertexBuffer();
    bool LockIndexBuffer(void** data);
    bool UnlockIndexBuffer();
    bool LockAttributeBuffer(uint32_t** data);
    bool UnlockAttributeBuffer();
    // Draws the faces whose attribute is id with the device's current states.
    void DrawSubset(uint32_t id);

    const VertexBuffer& Vertices() const { return vertices_; }
    const IndexBuffer& Indices() const { return indices_; }
    const std::vector<uint32_t>& Attributes() const { return attributes_; }

  private:
    Device* device_;
    uint32_t faces_;
    VertexBuffer vertices_;
    IndexBuffer indices_;
    std::vector<uint32_t> attributes_;
};

enum class CommandKind : uint8_t {
    Clear,
    BeginScene,
    EndScene,
    Present,
    SetRenderState,
    SetTransform,
    SetMaterial,
    SetStreamSource,
    SetFVF,
    SetIndices,
    Draw
};

// One recorded call. `value` is the render state's value, the clear colour,
// the FVF, or the index into the frame's draws for a Draw.
struct Command {
    CommandKind kind;
    RenderState state;
    TransformState transform;
    uint32_t value;
};

// The render states and the material a draw was recorded with. Draws come in
// long runs with the same ones, so a frame keeps each run's once.
struct DrawState {
    uint32_t fillMode, cullMode;
    uint32_t ambient;  // ARGB
    Color materialAmbient;
    float materialAlpha;  // diffuse alpha of the current material
    bool zEnable, alphaBlend;
};

bool operator==(const DrawState& a, const DrawState& b);

// A draw with everything needed to execute it and to check it, its states and
// matrices by their place in the frame. A frame in play records some 1,900
// draws, and after the processor has idled, recording them is mostly waiting
// for their memory: the fields are in an order that leaves no gaps between
// them, 64 bytes in all.
struct DrawCall {
    PrimitiveType primitive;
    bool indexed;
    int32_t meshSubset;                          // -1 unless drawn by Mesh::DrawSubset
    uint32_t startVertex;                        // non-indexed draws; base vertex of indexed ones
    uint32_t minIndex, numVertices, startIndex;  // indexed draws
    uint32_t primitiveCount;
    uint32_t stride;
    const VertexBuffer* vertices;
    const IndexBuffer* indices;
    uint32_t world, view, projection;  // indices into FrameRecord::matrices
    uint32_t state;                    // index into FrameRecord::states
};

struct FrameRecord {
    std::vector<Command> commands;
    std::vector<DrawCall> draws;
    std::vector<Matrix> matrices;
    std::vector<DrawState> states;
    uint32_t clearColor = 0;
    bool cleared = false;
    bool presented = false;

    const Matrix& WorldOf(const DrawCall& d) const { return matrices[d.world]; }
    const Matrix& ViewOf(const DrawCall& d) const { return matrices[d.view]; }
    const Matrix& ProjectionOf(const DrawCall& d) const { return matrices[d.projection]; }
    const DrawState& StateOf(const DrawCall& d) const { return states[d.state]; }
    void Reset();
};

// Draws a finished frame. The OpenGL executor lives in platform/ too; the
// frame loop hands it each frame the device presents.
class FrameExecutor {
  public:
    virtual ~FrameExecutor() = default;
    virtual void Execute(const FrameRecord& frame) = 0;
};

struct PresentParameters {
    BackBufferFormat backBufferFormat = BackBufferFormat::R5G6B5;
    int multiSampleType = 0;  // 0 none, else 2, 3 or 4 samples
};

class Device {
  public:
    explicit Device(const PresentParameters& params);

    // Clears the target to `color` and the depth to `depth`, as `flags` say.
    void Clear(uint32_t flags, uint32_t color, float depth);
    bool BeginScene();
    void EndScene();
    // Closes the frame being recorded: it becomes LastFrame, and a new one starts.
    void Present();

    void SetRenderState(RenderState state, uint32_t value);
    uint32_t GetRenderState(RenderState state) const { return states_[static_cast<int>(state)]; }
    void SetTransform(TransformState which, const Matrix& m);
    const Matrix& GetTransform(TransformState which) const {
        return transforms_[static_cast<int>(which)];
    }
    void SetMaterial(const Material* material);
    void SetStreamSource(uint32_t stream, const VertexBuffer* buffer, uint32_t offset,
                         uint32_t stride);
    void SetFVF(uint32_t fvf);
    void SetIndices(const IndexBuffer* buffer);
    void DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    void DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                              uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount);

    std::unique_ptr<VertexBuffer> CreateVertexBuffer(uint32_t length, uint32_t fvf);
    // 16-bit indices.
    std::unique_ptr<IndexBuffer> CreateIndexBuffer(uint32_t length);
    // Position-only vertices, 16-bit indices.
    std::unique_ptr<Mesh> CreateMesh(uint32_t faces, uint32_t vertices);

    // The frame being recorded, and the last one presented.
    const FrameRecord& CurrentFrame() const { return current_; }
    const FrameRecord& LastFrame() const { return last_; }
    // How many frames have been presented: the frame loop hands LastFrame to
    // the executor when this has moved on.
    uint64_t PresentedFrames() const { return presentedFrames_; }
    const PresentParameters& Parameters() const { return params_; }
    // Test hook: the next BeginScene fails.
    void FailNextBeginScene() { failNextBeginScene_ = true; }

  private:
    friend class Mesh;
    // Records a draw of `type` from `vertices` with the current states and
    // matrices, everything else blank, and returns it for the caller to fill.
    DrawCall& NewDraw(PrimitiveType type, const VertexBuffer* vertices, uint32_t stride);
    // Brings `next_` up to the current states and matrices, recording the
    // matrices no draw of this frame has used yet.
    void RefreshNext();
    void Push(CommandKind kind, uint32_t value = 0);

    PresentParameters params_;
    FrameRecord current_, last_;
    uint64_t presentedFrames_ = 0;
    uint32_t states_[static_cast<int>(RenderState::Count)] = {};
    Matrix transforms_[3];
    int32_t transformIndex_[3] = {-1, -1, -1};
    Material material_{};
    const VertexBuffer* stream_ = nullptr;
    uint32_t stride_ = 0;
    const IndexBuffer* indices_ = nullptr;
    // The draw as the current states would record it, everything of the
    // caller's own blank; stale once a state, a matrix or the material is
    // set, or a frame is presented. Draws come in long runs with nothing set
    // between them (the ground is drawn a triangle at a time).
    DrawCall next_{};
    bool nextStale_ = true;
    bool failNextBeginScene_ = false;
    bool inScene_ = false;
};

// What an adapter supports, for the game's multisample probe.
struct MultisampleSupport {
    // supported[format][samples]: format 0 R5G6B5, 1 X8R8G8B8; samples 2 to 4.
    bool supported[2][5] = {};
};

// Stands in for the graphics runtime object: capability queries and device
// creation.
class GraphicsSystem {
  public:
    GraphicsSystem(MultisampleSupport support, FrameExecutor* executor, bool canCreateDevice = true)
        : support_(support), executor_(executor), canCreateDevice_(canCreateDevice) {}
    bool CheckDeviceMultiSampleType(BackBufferFormat format, int samples) const;
    // Null when no device can be had.
    std::unique_ptr<Device> CreateDevice(const PresentParameters& params);
    // What draws the devices' presented frames, null for none.
    FrameExecutor* Executor() const { return executor_; }

  private:
    MultisampleSupport support_;
    FrameExecutor* executor_;
    bool canCreateDevice_;
};

}  // namespace platform
