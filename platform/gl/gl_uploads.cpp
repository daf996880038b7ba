#include "platform/gl/gl_uploads.h"

#include <algorithm>
#include <cstring>

namespace platform::gl {

GpuBuffers::~GpuBuffers() {
    for (auto& [id, gpu] : buffers_) glDeleteBuffers(1, &gpu.name);
}

GpuBuffer* GpuBuffers::Find(const Buffer& buffer) {
    GpuBuffer* gpu;
    if (buffer.Id() == lastId_ && last_ != nullptr) {
        gpu = last_;
    } else {
        gpu = &buffers_[buffer.Id()];
        lastId_ = buffer.Id();
        last_ = gpu;
    }
    gpu->lastFrame = frame_;
    return gpu;
}

GpuBuffer* GpuBuffers::Upload(const Buffer& buffer) {
    GpuBuffer* gpu = Find(buffer);
    if (gpu->version != buffer.Version()) {
        const bool first = gpu->name == 0;
        if (first) glGenBuffers(1, &gpu->name);
        // A whole new store each time: the GPU may still be reading the old one.
        glBindBuffer(GL_COPY_WRITE_BUFFER, gpu->name);
        glBufferData(GL_COPY_WRITE_BUFFER, buffer.Length(), buffer.Data(),
                     first ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        gpu->version = buffer.Version();
    }
    return gpu;
}

bool GpuBuffers::IndexRangeFits(GpuBuffer& gpu, const IndexBuffer& indices, uint32_t start,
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

bool GpuBuffers::SweepIfDue() {
    if (frame_ % kSweepFrames != 0) return false;
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (frame_ - it->second.lastFrame > kSweepFrames) {
            glDeleteBuffers(1, &it->second.name);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
    lastId_ = 0;
    last_ = nullptr;
    return true;
}

}  // namespace platform::gl
