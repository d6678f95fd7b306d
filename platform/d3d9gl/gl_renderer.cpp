// The OpenGL back end's resources, targets, clears, presents, read-backs
// and event queries. Drawing lives in gl_draw.cpp.
#include "platform/d3d9gl/gl_renderer.h"

#include <algorithm>

#include "platform/d3d9gl/gl_window_present.h"

namespace d3d9 {
namespace {

// Taken from the recording device, so that the loops over BoundRenderTarget and the draw buffer
// list cover the same slots as the device.
constexpr uint32_t kMaxTargets = RecordingDevice::kMaxRenderTargets;

// True when either usage bit is set. Texture uses it to decide whether a new mirror needs its
// first upload.
bool IsTarget(const ImageDescription& description) {
    return (description.usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
}

}  // namespace

// Makes the context current first, since the creation calls and the state set below belong to
// whichever context is current. The sampler count has to equal the size of m_samplers, here and in
// the destructor.
GlRenderer::GlRenderer(GlContext& context) : m_context(context) {
    m_context.MakeCurrent();
    glCreateFramebuffers(1, &m_framebuffer);
    glCreateFramebuffers(1, &m_readFramebuffer);
    glCreateVertexArrays(1, &m_vertexArray);
    glCreateSamplers(32, m_samplers);
    // Direct3D's conventions: row 0 at the top, depth from 0 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Rows are described by their pitch alone. With OpenGL's default alignment of 4, a row of
    // three 16-bit pixels with a pitch of 6 would be stepped over as 8 bytes and the image would
    // shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

GlRenderer::~GlRenderer() {
    // Without a current context no OpenGL name can be deleted, so the destructor leaves at once.
    if (!m_context.MakeCurrent()) return;
    for (auto& entry : m_buffers) glDeleteBuffers(1, &entry.second.name);
    // An entry may still have the name 0, left by Texture when a format has no OpenGL form; OpenGL
    // ignores zero names here.
    for (auto& entry : m_images) glDeleteTextures(1, &entry.second.name);
    for (auto& entry : m_programs) glDeleteProgram(entry.second.name);
    for (auto& entry : m_fences) glDeleteSync(entry.second);
    glDeleteSamplers(32, m_samplers);
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteFramebuffers(1, &m_readFramebuffer);
    glDeleteFramebuffers(1, &m_framebuffer);
}

// ---- Mirrors ---------------------------------------------------------------------------

GLuint GlRenderer::Buffer(RecordedObject& object, const BufferStore& store) {
    // The first lookup inserts an empty mirror, whose name of 0 means it still has to be created.
    // The OpenGL context must already be current, as this method does not see to that itself.
    BufferMirror& mirror = m_buffers[object.Handle()];
    if (mirror.name == 0) {
        glCreateBuffers(1, &mirror.name);
        glNamedBufferData(mirror.name, GLsizeiptr(store.bytes.size()), store.bytes.data(), GL_DYNAMIC_DRAW);
        // The whole store has just been copied, so no changed range is left over.
        mirror.dirtyBegin = mirror.dirtyEnd = 0;
    } else if (mirror.dirtyEnd > mirror.dirtyBegin) {
        // The range is cut to the store's present size so that the copy never reads past its
        // bytes. A range that starts beyond the end then fails the next test and is dropped.
        uint32_t end = std::min<uint32_t>(mirror.dirtyEnd, uint32_t(store.bytes.size()));
        if (end > mirror.dirtyBegin) {
            glNamedBufferSubData(mirror.name, mirror.dirtyBegin, end - mirror.dirtyBegin,
                                 store.bytes.data() + mirror.dirtyBegin);
        }
        mirror.dirtyBegin = mirror.dirtyEnd = 0;
    }
    return mirror.name;
}

// Only notes the range and calls no OpenGL, so it needs no current context; the bytes move when
// Buffer is next called.
void GlRenderer::BufferChanged(uint32_t handle, uint32_t offset, uint32_t size) {
    auto it = m_buffers.find(handle);
    if (it == m_buffers.end()) return;  // uploaded whole when first drawn
    BufferMirror& mirror = it->second;
    uint32_t end = offset + size;
    // End not above begin stands for an empty range, so the new one replaces it instead of being
    // merged with it.
    if (mirror.dirtyEnd <= mirror.dirtyBegin) {
        mirror.dirtyBegin = offset;
        mirror.dirtyEnd = end;
    } else {
        // One range covers all changes. Unlocks of bytes 0 to 64 and 256 to 320 become 0 to 320;
        // the untouched bytes between are sent again, which is harmless because the store holds
        // their current values.
        mirror.dirtyBegin = std::min(mirror.dirtyBegin, offset);
        mirror.dirtyEnd = std::max(mirror.dirtyEnd, end);
    }
}

void GlRenderer::ImageChanged(uint32_t handle) {
    auto it = m_images.find(handle);
    // The flag covers the whole image, without noting which level changed. An image with no mirror
    // is ignored and not created here.
    if (it != m_images.end()) it->second.dirty = true;
}

// Copies each level the store holds into storage that Texture has already allocated. The mirror's
// target picks the call: 2D images have no third coordinate, cube maps use it for the face and
// volumes for the slice.
void GlRenderer::UploadLevels(ImageMirror& mirror, TextureStore& store) {
    const ImageDescription& description = store.Description();
    const GlFormat& format = mirror.format;
    // Used by the uncompressed path only; a block format with fewer than 8 bits per pixel would
    // give 0 here.
    uint32_t pixelBytes = description.info.bitsPerPixel / 8;
    for (uint32_t face = 0; face < store.FaceCount(); ++face) {
        for (uint32_t level = 0; level < store.LevelCount(); ++level) {
            const ImageLevel* image = store.Find(face, level);
            if (image == nullptr) continue;
            GLsizei w = GLsizei(image->width), h = GLsizei(image->height), d = GLsizei(image->depth);
            if (format.compressed) {
                // OpenGL rejects a compressed upload whose byte count differs from the size it
                // works out for the block-rounded dimensions, so the slice's exact size is passed.
                GLsizei bytes = GLsizei(image->slicePitch);
                if (mirror.target == GL_TEXTURE_2D) {
                    glCompressedTextureSubImage2D(mirror.name, GLint(level), 0, 0, w, h, format.internalFormat, bytes,
                                                  image->bytes.data());
                } else {
                    // The direct-state calls treat a cube map as six layers, so the face number
                    // serves as the z offset with a depth of one.
                    GLint z = mirror.target == GL_TEXTURE_CUBE_MAP ? GLint(face) : 0;
                    GLsizei depth = mirror.target == GL_TEXTURE_CUBE_MAP ? 1 : d;
                    glCompressedTextureSubImage3D(mirror.name, GLint(level), 0, 0, z, w, h, depth,
                                                  format.internalFormat, GLsizei(bytes * depth), image->bytes.data());
                }
                continue;
            }
            // The row length counts pixels, not bytes: a pitch of 1024 with 4-byte pixels gives
            // 256. Zero tells OpenGL to take the width of the upload.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, pixelBytes != 0 ? GLint(image->rowPitch / pixelBytes) : 0);
            // Sets the distance between slices in rows, which matters for volumes where more than
            // one slice is read in a single call.
            glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(image->rowCount));
            if (mirror.target == GL_TEXTURE_2D) {
                glTextureSubImage2D(mirror.name, GLint(level), 0, 0, w, h, format.format, format.type,
                                    image->bytes.data());
            } else if (mirror.target == GL_TEXTURE_CUBE_MAP) {
                glTextureSubImage3D(mirror.name, GLint(level), 0, 0, GLint(face), w, h, 1, format.format, format.type,
                                    image->bytes.data());
            } else {
                glTextureSubImage3D(mirror.name, GLint(level), 0, 0, 0, w, h, d, format.format, format.type,
                                    image->bytes.data());
            }
        }
    }
    // Unpack settings belong to the context and would distort the next upload that counts on the
    // defaults.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

// Returns the mirror ready for use, or null when the format has no OpenGL form or the store has no
// top level. The pointer leads into m_images, where it stays valid when other entries are added,
// but not after ObjectDestroyed erases this one.
GlRenderer::ImageMirror* GlRenderer::Texture(RecordingTextureBase& texture) {
    TextureStore& store = texture.Store();
    ImageMirror& mirror = m_images[texture.Object().Handle()];
    const ImageDescription& description = store.Description();
    if (mirror.name == 0) {
        mirror.format = GlFormatOf(description.format);
        const ImageLevel* top = store.Find(0, 0);
        // The entry remains in the map with the name 0, so a later call comes through here and
        // tries again.
        if (mirror.format.internalFormat == 0 || top == nullptr) return nullptr;
        GLsizei levels = GLsizei(store.LevelCount());
        GLsizei w = GLsizei(top->width), h = GLsizei(top->height);
        if (description.type == D3DRTYPE_CUBETEXTURE) {
            mirror.target = GL_TEXTURE_CUBE_MAP;
            glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &mirror.name);
            // Storage is immutable: size, format and level count are fixed from here on, and later
            // uploads only replace contents. For a cube map this one call allocates all six faces.
            glTextureStorage2D(mirror.name, levels, mirror.format.internalFormat, w, h);
        } else if (description.type == D3DRTYPE_VOLUMETEXTURE) {
            mirror.target = GL_TEXTURE_3D;
            glCreateTextures(GL_TEXTURE_3D, 1, &mirror.name);
            glTextureStorage3D(mirror.name, levels, mirror.format.internalFormat, w, h, GLsizei(top->depth));
        } else {
            mirror.target = GL_TEXTURE_2D;
            glCreateTextures(GL_TEXTURE_2D, 1, &mirror.name);
            glTextureStorage2D(mirror.name, levels, mirror.format.internalFormat, w, h);
        }
        if (!mirror.format.depth) glTextureParameteriv(mirror.name, GL_TEXTURE_SWIZZLE_RGBA, mirror.format.swizzle);
        // Targets get their contents from OpenGL, so the CPU copy is not uploaded at creation. It
        // is uploaded later if ImageChanged marks the mirror.
        mirror.dirty = !IsTarget(description);
    }
    if (mirror.name == 0) return nullptr;
    if (mirror.dirty) {
        UploadLevels(mirror, store);
        mirror.dirty = false;
    }
    return &mirror;
}

// Turns a Direct3D surface into the texture, level and layer that stand for it. Calling Texture on
// the way means bytes from an earlier unlock reach OpenGL before the surface is drawn to or read.
// On false, out is left untouched.
bool GlRenderer::Resolve(RecordingSurfaceBase& surface, Attachment* out) {
    RecordedObject& owner = surface.Owner();
    if (auto* texture = dynamic_cast<RecordingTextureBase*>(&owner)) {
        ImageMirror* mirror = Texture(*texture);
        if (mirror == nullptr) return false;
        TextureStore& store = texture->Store();
        for (uint32_t face = 0; face < store.FaceCount(); ++face) {
            for (uint32_t level = 0; level < store.LevelCount(); ++level) {
                // A surface is recognised by the address of its level, not by size, so equal-sized
                // faces are told apart. Face 2, level 1 of a cube map gives level 1 and layer 2;
                // in a 2D texture the layer is -1.
                if (store.Find(face, level) != &surface.Level()) continue;
                out->texture = mirror->name;
                out->level = GLint(level);
                out->layer = mirror->target == GL_TEXTURE_CUBE_MAP ? GLint(face) : -1;
                out->format = mirror->format;
                return true;
            }
        }
        return false;
    }
    // A surface of its own (back buffer, depth buffer, swap chain): one level.
    ImageMirror& mirror = m_images[owner.Handle()];
    if (mirror.name == 0) {
        mirror.format = GlFormatOf(surface.Description().format);
        // Compressed formats cannot be framebuffer attachments, so they are refused before a
        // texture is made.
        if (mirror.format.internalFormat == 0 || mirror.format.compressed) return false;
        const ImageLevel& level = surface.Level();
        glCreateTextures(GL_TEXTURE_2D, 1, &mirror.name);
        glTextureStorage2D(mirror.name, 1, mirror.format.internalFormat, GLsizei(level.width), GLsizei(level.height));
        mirror.dirty = false;
    }
    if (mirror.dirty) {
        // Bytes written through a lock of a lockable back buffer.
        const ImageLevel& level = surface.Level();
        uint32_t pixelBytes = surface.Description().info.bitsPerPixel / 8;
        // For a depth surface nothing is uploaded; the flag is simply cleared below.
        if (!mirror.format.depth && pixelBytes != 0) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(level.rowPitch / pixelBytes));
            glTextureSubImage2D(mirror.name, 0, 0, 0, GLsizei(level.width), GLsizei(level.height), mirror.format.format,
                                mirror.format.type, level.bytes.data());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        mirror.dirty = false;
    }
    out->texture = mirror.name;
    out->level = 0;
    out->layer = -1;
    out->format = mirror.format;
    return true;
}

namespace {

// A layer of 0 or more attaches that single face. Without the distinction a cube map would be
// attached with all its faces as a layered target. Texture 0 detaches whatever was at the point.
void Attach(GLuint framebuffer, GLenum point, GLuint texture, GLint level, GLint layer) {
    if (layer >= 0) {
        glNamedFramebufferTextureLayer(framebuffer, point, texture, level, layer);
    } else {
        glNamedFramebufferTexture(framebuffer, point, texture, level);
    }
}

}  // namespace

bool GlRenderer::BindTargets(RecordingDevice& device) {
    GLenum drawBuffers[kMaxTargets];
    // Every slot is written on each call, empty ones included, so that no attachment from an
    // earlier set of targets survives.
    for (uint32_t i = 0; i < kMaxTargets; ++i) {
        RecordingSurfaceBase* target = device.BoundRenderTarget(i);
        Attachment attachment;
        // A surface with a depth format in a colour slot counts as unbound.
        bool bound = target != nullptr && Resolve(*target, &attachment) && !attachment.format.depth;
        Attach(m_framebuffer, GL_COLOR_ATTACHMENT0 + i, bound ? attachment.texture : 0, attachment.level,
               attachment.layer);
        // Shader output i goes to attachment i even when lower slots are empty, which keeps
        // Direct3D's numbering.
        drawBuffers[i] = bound ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glNamedFramebufferDrawBuffers(m_framebuffer, GLsizei(kMaxTargets), drawBuffers);
    Attachment depth;
    RecordingSurfaceBase* depthSurface = device.BoundDepthStencil();
    bool hasDepth = depthSurface != nullptr && Resolve(*depthSurface, &depth) && depth.format.depth;
    Attach(m_framebuffer, GL_DEPTH_ATTACHMENT, hasDepth ? depth.texture : 0, depth.level, depth.layer);
    // A combined format attaches the same texture at both points; a depth-only format leaves the
    // stencil point empty.
    Attach(m_framebuffer, GL_STENCIL_ATTACHMENT, hasDepth && depth.format.stencil ? depth.texture : 0, depth.level,
           depth.layer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
    return glCheckNamedFramebufferStatus(m_framebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// ---- Clear, present, read-back ------------------------------------------------------------

void GlRenderer::Clear(RecordingDevice& device, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                       float z, DWORD stencil) {
    // The clears below act on m_framebuffer, so its attachments must be brought up to date first.
    if (!m_context.MakeCurrent() || !BindTargets(device)) return;
    const D3DVIEWPORT9& viewport = device.Viewport();
    // D3DCOLOR is packed as ARGB: 0x80FF0000 becomes red 1, green 0, blue 0 and alpha about 0.502.
    const GLfloat rgba[4] = {float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                             float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f};
    const GLint stencilValue = GLint(stencil & 0xFF);
    bool hasStencil = false;
    if (RecordingSurfaceBase* depth = device.BoundDepthStencil()) hasStencil = depth->Description().info.stencil;
    // Clears ignore the write masks of the render states.
    for (uint32_t i = 0; i < kMaxTargets; ++i) glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The masks stay fully open when this returns, so a draw that follows has to set its own.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glEnable(GL_SCISSOR_TEST);
    // Without rectangles there is still one pass, which covers the whole viewport.
    DWORD regions = count == 0 ? 1 : count;
    for (DWORD r = 0; r < regions; ++r) {
        // The sums are made in 64 bits so that origin plus size cannot wrap. In a 640 by 480
        // viewport at the origin, the rectangle (600, 400) to (700, 500) is cut to 40 by 80 pixels
        // at (600, 400).
        int64_t left = viewport.X, top = viewport.Y;
        int64_t right = int64_t(viewport.X) + viewport.Width, bottom = int64_t(viewport.Y) + viewport.Height;
        if (count != 0) {
            left = std::max<int64_t>(left, rects[r].x1);
            top = std::max<int64_t>(top, rects[r].y1);
            right = std::min<int64_t>(right, rects[r].x2);
            bottom = std::min<int64_t>(bottom, rects[r].y2);
        }
        // A rectangle wholly outside the viewport leaves nothing to clear, and glScissor would
        // reject a negative size.
        if (right <= left || bottom <= top) continue;
        glScissor(GLint(left), GLint(top), GLsizei(right - left), GLsizei(bottom - top));
        if ((flags & D3DCLEAR_TARGET) != 0) {
            for (uint32_t i = 0; i < kMaxTargets; ++i) {
                if (device.BoundRenderTarget(i) == nullptr) continue;
                glClearNamedFramebufferfv(m_framebuffer, GL_COLOR, GLint(i), rgba);
            }
        }
        bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
        bool clearStencil = (flags & D3DCLEAR_STENCIL) != 0 && hasStencil;
        if (clearDepth && clearStencil) {
            // Both parts are cleared together in one call; the 0 before z is the draw buffer
            // index, which has to be 0 here.
            glClearNamedFramebufferfi(m_framebuffer, GL_DEPTH_STENCIL, 0, z, stencilValue);
        } else if (clearDepth) {
            glClearNamedFramebufferfv(m_framebuffer, GL_DEPTH, 0, &z);
        } else if (clearStencil) {
            glClearNamedFramebufferiv(m_framebuffer, GL_STENCIL, 0, &stencilValue);
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

// Brings the OpenGL pixels back into the surface's CPU copy, overwriting it. Depth and compressed
// surfaces return early with their CPU copy unchanged.
void GlRenderer::ReadBack(RecordingDevice&, RecordingSurfaceBase& surface) {
    Attachment attachment;
    if (!m_context.MakeCurrent() || !Resolve(surface, &attachment)) return;
    if (attachment.format.depth || attachment.format.compressed) return;
    ImageLevel& level = surface.Level();
    uint32_t pixelBytes = surface.Description().info.bitsPerPixel / 8;
    if (pixelBytes == 0) return;
    Attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0, attachment.texture, attachment.level, attachment.layer);
    glNamedFramebufferReadBuffer(m_readFramebuffer, GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    // The pack row length makes glReadPixels step by the surface's own pitch, so any padding at
    // the row ends is left as it was.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(level.rowPitch / pixelBytes));
    // Reading into client memory waits until the rendering to this surface has finished.
    glReadPixels(0, 0, GLsizei(level.width), GLsizei(level.height), attachment.format.format, attachment.format.type,
                 level.bytes.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void GlRenderer::Present(RecordingDevice& device, RecordingSurfaceBase& surface, HWND window) {
    if (!m_context.MakeCurrent()) return;
    // Submits the frame's commands even when there is no window to show them in.
    glFlush();
    // Window handles are SDL window ids (see platform/window).
    uint32_t id = uint32_t(reinterpret_cast<uintptr_t>(window));
    if (id != 0 && WindowCanShow(id)) {
        // ShowInWindow takes its pixels from the CPU copy, so the read-back has to come first.
        ReadBack(device, surface);
        ShowInWindow(id, surface.Level(), surface.Description().format);
    }
    // A frame ends here: the next may come from another thread.
    m_context.Release();
}

// ---- Queries and lifetimes -----------------------------------------------------------------

void GlRenderer::QueryIssued(uint32_t handle) {
    if (!m_context.MakeCurrent()) return;
    // The first issue finds a null entry; a repeated one replaces the old fence, so QueryDone
    // answers for the latest issue.
    GLsync& fence = m_fences[handle];
    if (fence != nullptr) glDeleteSync(fence);
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Polls without blocking. A query that was never issued, or one that cannot be asked for lack of a
// context, counts as done, so that a caller looping until true does not hang.
bool GlRenderer::QueryDone(uint32_t handle) {
    auto it = m_fences.find(handle);
    if (it == m_fences.end() || !m_context.MakeCurrent()) return true;
    // The timeout is 0, so this only looks. The flush bit makes sure the fence reaches the GPU;
    // otherwise repeated polls could wait for a command still sitting in the queue.
    GLenum state = glClientWaitSync(it->second, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    // A failed wait also counts as done.
    return state != GL_TIMEOUT_EXPIRED;
}

void GlRenderer::ObjectDestroyed(uint32_t handle) {
    if (!m_context.MakeCurrent()) return;
    // The handle does not say what kind of object it named, so each map keyed by handle is
    // searched. Linked programs stay, as their map is keyed by strings.
    if (auto it = m_buffers.find(handle); it != m_buffers.end()) {
        glDeleteBuffers(1, &it->second.name);
        m_buffers.erase(it);
    }
    if (auto it = m_images.find(handle); it != m_images.end()) {
        glDeleteTextures(1, &it->second.name);
        m_images.erase(it);
    }
    if (auto it = m_fences.find(handle); it != m_fences.end()) {
        glDeleteSync(it->second);
        m_fences.erase(it);
    }
    m_shaders.erase(handle);
}

void GlRenderer::DeviceDestroyed(RecordingDevice&) {
    // The device's objects report their own ends; nothing else is per device.
    if (m_context.MakeCurrent()) glFinish();
}

}  // namespace d3d9
