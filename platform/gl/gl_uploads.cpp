// GPU copies of the game's vertex and index buffers: uploaded when their
// version changes, index ranges checked against the vertices they reach, and
// copies unused for a while dropped.
#include "platform/gl/gl_executor_impl.h"

#include <algorithm>
#include <cstring>

namespace platform {

GpuBuffer* GlExecutor::Impl::Find(const Buffer& buffer) {
    GpuBuffer* gpu;
    if (buffer.Id() == lastBufferId && lastBuffer != nullptr) {
        gpu = lastBuffer;
    } else {
        gpu = &buffers[buffer.Id()];
        lastBufferId = buffer.Id();
        lastBuffer = gpu;
    }
    gpu->lastFrame = frameNumber;
    return gpu;
}

GpuBuffer* GlExecutor::Impl::Upload(const Buffer& buffer) {
    GpuBuffer* gpu = Find(buffer);
    if (gpu->version != buffer.Version()) {
        const bool first = gpu->name == 0;
        if (first) glGenBuffers(1, &gpu->name);
        // Through a binding point no draw uses, so that the vertex array's
        // bindings stay as they are. A whole new store each time: the GPU may
        // still be reading the old one.
        glBindBuffer(GL_COPY_WRITE_BUFFER, gpu->name);
        glBufferData(GL_COPY_WRITE_BUFFER, buffer.Length(), buffer.Data(),
                     first ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        gpu->version = buffer.Version();
    }
    return gpu;
}

bool GlExecutor::Impl::IndexRangeFits(GpuBuffer& gpu, const IndexBuffer& indices, uint32_t start,
                                      uint32_t count, uint64_t limit) {
    for (const GpuBuffer::Range& r : gpu.ranges)
        if (r.start == start && r.count == count && r.version == indices.Version())
            return r.maxIndex < limit;
    uint16_t maxIndex = 0;
    const uint8_t* bytes = indices.Data() + static_cast<size_t>(start) * 2;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, bytes + static_cast<size_t>(i) * 2, 2);
        maxIndex = std::max(maxIndex, v);
    }
    if (gpu.ranges.size() >= 64) gpu.ranges.clear();
    gpu.ranges.push_back({start, count, indices.Version(), maxIndex});
    return maxIndex < limit;
}

void GlExecutor::Impl::SweepBuffers() {
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (frameNumber - it->second.lastFrame > kBufferSweepFrames) {
            glDeleteBuffers(1, &it->second.name);
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
    lastBufferId = 0;
    lastBuffer = nullptr;
    // Deleting a bound buffer unbinds it.
    arrayBuffer = 0;
    elementBuffer = 0;
    stride = 0;
}

}  // namespace platform
