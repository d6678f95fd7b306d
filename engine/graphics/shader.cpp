// Shader release and the registry by identifier.
#include "engine/graphics/shader.h"

#include <cstring>

#include "engine/core/debug/assert.h"

namespace qv::graphics {

void Shader::Initialize(uint32_t id, ShaderDispatchCallback dispatch) {
    m_refCount = 1;
    m_id = id;
    m_dispatch = dispatch;
    ShaderManager::AddShader(this);
}

Shader* Shader::Release() {
    QV_ASSERT(m_refCount > 0);
    if (m_refCount == 0) return this;
    if (m_refCount-- == 1) {
        ShaderManager::RemoveShader(m_id);
        const uint32_t first = m_flags;
        *this = Shader();
        m_flags = first;
    }
    return this;
}

Shader* ShaderManager::GetShader(uint32_t id) {
    if (s_lastFound != nullptr && s_lastFound->m_id == id) return s_lastFound;
    for (Shader* s = s_buckets[id % kNumBuckets]; s != nullptr; s = s->m_nextInBucket) {
        if (s->m_id == id) {
            s_lastFound = s;
            return s;
        }
    }
    return nullptr;
}

void ShaderManager::AddShader(Shader* shader) {
    Shader*& head = s_buckets[shader->m_id % kNumBuckets];
    shader->m_nextInBucket = head;
    head = shader;
    ++s_count;
}

void ShaderManager::RemoveShader(uint32_t id) {
    for (Shader** link = &s_buckets[id % kNumBuckets]; *link != nullptr; link = &(*link)->m_nextInBucket) {
        if ((*link)->m_id != id) continue;
        Shader* shader = *link;
        *link = shader->m_nextInBucket;
        shader->m_nextInBucket = nullptr;
        if (s_lastFound == shader) s_lastFound = nullptr;
        --s_count;
        return;
    }
}

void ShaderManager::Clear() {
    for (Shader*& head : s_buckets) {
        while (Shader* shader = head) {
            head = shader->m_nextInBucket;
            shader->m_nextInBucket = nullptr;
        }
    }
    s_count = 0;
    s_lastFound = nullptr;
}

void ShaderManager::Release() {
    s_count = 0;
    s_lastFound = nullptr;
    for (Shader*& head : s_buckets) {
        // Out of the registry first, so their release finds nothing to remove.
        while (Shader* shader = head) {
            head = shader->m_nextInBucket;
            shader->m_nextInBucket = nullptr;
            shader->Release();
        }
    }
}

}  // namespace qv::graphics
