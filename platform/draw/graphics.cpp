#include "platform/draw/graphics.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<uint64_t> nextBufferId{1};
}

Buffer::Buffer(uint32_t length) : bytes_(length, 0), id_(nextBufferId++) {}

bool Buffer::Lock(uint32_t offset, uint32_t size, void** data) {
    if (data == nullptr || locked_) return false;
    if (offset == 0 && size == 0) size = Length();
    if (offset > Length() || size > Length() - offset) return false;
    locked_ = true;
    *data = bytes_.data() + offset;
    return true;
}

bool Buffer::Unlock() {
    if (!locked_) return false;
    locked_ = false;
    ++version_;
    return true;
}

Mesh::Mesh(Device* device, uint32_t faces, uint32_t vertices)
    : device_(device),
      faces_(faces),
      vertices_(vertices * 12, FVF_XYZ),
      indices_(faces * 6),
      attributes_(faces, 0) {}

bool Mesh::LockVertexBuffer(void** data) {
    return vertices_.Lock(0, 0, data);
}
bool Mesh::UnlockVertexBuffer() {
    return vertices_.Unlock();
}
bool Mesh::LockIndexBuffer(void** data) {
    return indices_.Lock(0, 0, data);
}
bool Mesh::UnlockIndexBuffer() {
    return indices_.Unlock();
}
bool Mesh::LockAttributeBuffer(uint32_t** data) {
    if (data == nullptr) return false;
    *data = attributes_.data();
    return true;
}
bool Mesh::UnlockAttributeBuffer() {
    return true;
}

void Mesh::DrawSubset(uint32_t id) {
    // One indexed draw for each run of consecutive faces with this attribute.
    uint32_t f = 0;
    while (f < faces_) {
        if (attributes_[f] != id) {
            ++f;
            continue;
        }
        uint32_t end = f;
        while (end < faces_ && attributes_[end] == id) ++end;
        DrawCall& d = device_->NewDraw(PrimitiveType::TriangleList, &vertices_, 12);
        d.indexed = true;
        d.meshSubset = static_cast<int32_t>(id);
        d.numVertices = NumVertices();
        d.startIndex = f * 3;
        d.primitiveCount = end - f;
        d.indices = &indices_;
        f = end;
    }
}

bool operator==(const DrawState& a, const DrawState& b) {
    return a.fillMode == b.fillMode && a.cullMode == b.cullMode && a.ambient == b.ambient &&
           a.materialAmbient.r == b.materialAmbient.r &&
           a.materialAmbient.g == b.materialAmbient.g &&
           a.materialAmbient.b == b.materialAmbient.b &&
           a.materialAmbient.a == b.materialAmbient.a && a.materialAlpha == b.materialAlpha &&
           a.zEnable == b.zEnable && a.alphaBlend == b.alphaBlend;
}

void FrameRecord::Reset() {
    commands.clear();
    draws.clear();
    matrices.clear();
    states.clear();
    clearColor = 0;
    cleared = false;
    presented = false;
}

Device::Device(const PresentParameters& params) : params_(params) {
    for (auto& t : transforms_) t = MatrixIdentity();
    states_[static_cast<int>(RenderState::ZEnable)] = 1;
    states_[static_cast<int>(RenderState::FillMode)] = FILL_SOLID;
    states_[static_cast<int>(RenderState::CullMode)] = CULL_CCW;
    next_.meshSubset = -1;
}

void Device::Push(CommandKind kind, uint32_t value) {
    current_.commands.push_back(Command{kind, RenderState::Count, TransformState::World, value});
}

void Device::Clear(uint32_t flags, uint32_t color, float /*depth*/) {
    Push(CommandKind::Clear, color);
    if (flags & CLEAR_TARGET) {
        current_.clearColor = color;
        current_.cleared = true;
    }
}

bool Device::BeginScene() {
    Push(CommandKind::BeginScene);
    if (failNextBeginScene_ || inScene_) {
        failNextBeginScene_ = false;
        return false;
    }
    inScene_ = true;
    return true;
}

void Device::EndScene() {
    Push(CommandKind::EndScene);
    inScene_ = false;
}

void Device::Present() {
    Push(CommandKind::Present);
    current_.presented = true;
    std::swap(last_, current_);
    ++presentedFrames_;
    current_.Reset();
    // Matrices set in an earlier frame still hold: re-record them lazily.
    for (auto& i : transformIndex_) i = -1;
    nextStale_ = true;
}

void Device::SetRenderState(RenderState state, uint32_t value) {
    current_.commands.push_back(
        Command{CommandKind::SetRenderState, state, TransformState::World, value});
    states_[static_cast<int>(state)] = value;
    nextStale_ = true;
}

void Device::SetTransform(TransformState which, const Matrix& m) {
    current_.commands.push_back(Command{CommandKind::SetTransform, RenderState::Count, which, 0});
    transforms_[static_cast<int>(which)] = m;
    transformIndex_[static_cast<int>(which)] = -1;
    nextStale_ = true;
}

void Device::SetMaterial(const Material* material) {
    Push(CommandKind::SetMaterial);
    if (material != nullptr) material_ = *material;
    nextStale_ = true;
}

void Device::SetStreamSource(uint32_t /*stream*/, const VertexBuffer* buffer, uint32_t offset,
                             uint32_t stride) {
    Push(CommandKind::SetStreamSource, offset);
    stream_ = buffer;
    stride_ = stride;
}

void Device::SetFVF(uint32_t fvf) {
    Push(CommandKind::SetFVF, fvf);
}

void Device::SetIndices(const IndexBuffer* buffer) {
    Push(CommandKind::SetIndices);
    indices_ = buffer;
}

void Device::RefreshNext() {
    DrawState s{};
    s.fillMode = GetRenderState(RenderState::FillMode);
    s.cullMode = GetRenderState(RenderState::CullMode);
    s.zEnable = GetRenderState(RenderState::ZEnable) != 0;
    s.alphaBlend = GetRenderState(RenderState::AlphaBlendEnable) != 0;
    s.ambient = GetRenderState(RenderState::Ambient);
    s.materialAmbient = material_.ambient;
    s.materialAlpha = material_.diffuse.a;
    // A matrix set between draws leaves the states as they were: the last
    // recorded holds.
    if (current_.states.empty() || !(current_.states.back() == s)) current_.states.push_back(s);
    next_.state = static_cast<uint32_t>(current_.states.size() - 1);
    uint32_t* slots[3] = {&next_.world, &next_.view, &next_.projection};
    for (int i = 0; i < 3; ++i) {
        if (transformIndex_[i] < 0) {
            transformIndex_[i] = static_cast<int32_t>(current_.matrices.size());
            current_.matrices.push_back(transforms_[i]);
        }
        *slots[i] = static_cast<uint32_t>(transformIndex_[i]);
    }
    nextStale_ = false;
}

// The draw is built where it is kept, as a copy of `next_`: the caller fills
// in what is its own.
DrawCall& Device::NewDraw(PrimitiveType type, const VertexBuffer* vertices, uint32_t stride) {
    if (nextStale_) RefreshNext();
    Push(CommandKind::Draw, static_cast<uint32_t>(current_.draws.size()));
    DrawCall& d = current_.draws.emplace_back(next_);
    d.primitive = type;
    d.vertices = vertices;
    d.stride = stride;
    return d;
}

void Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    DrawCall& d = NewDraw(type, stream_, stride_);
    d.startVertex = startVertex;
    d.primitiveCount = primitiveCount;
}

void Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                  uint32_t numVertices, uint32_t startIndex,
                                  uint32_t primitiveCount) {
    DrawCall& d = NewDraw(type, stream_, stride_);
    d.indexed = true;
    d.startVertex = static_cast<uint32_t>(baseVertex);
    d.minIndex = minIndex;
    d.numVertices = numVertices;
    d.startIndex = startIndex;
    d.primitiveCount = primitiveCount;
    d.indices = indices_;
}

std::unique_ptr<VertexBuffer> Device::CreateVertexBuffer(uint32_t length, uint32_t fvf) {
    return std::make_unique<VertexBuffer>(length, fvf);
}

std::unique_ptr<IndexBuffer> Device::CreateIndexBuffer(uint32_t length) {
    return std::make_unique<IndexBuffer>(length);
}

std::unique_ptr<Mesh> Device::CreateMesh(uint32_t faces, uint32_t vertices) {
    return std::make_unique<Mesh>(this, faces, vertices);
}

bool GraphicsSystem::CheckDeviceMultiSampleType(BackBufferFormat format, int samples) const {
    if (samples < 2 || samples > 4) return false;
    return support_.supported[static_cast<int>(format)][samples];
}

std::unique_ptr<Device> GraphicsSystem::CreateDevice(const PresentParameters& params) {
    if (!canCreateDevice_) return nullptr;
    return std::make_unique<Device>(params);
}

}  // namespace platform
