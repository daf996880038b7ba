// The frame's walk over its recorded commands: the target chosen, the state
// cache reset, each draw handed to the batching, clears, the multisample
// resolve. The parts live beside it: gl_context (context, programs,
// framebuffers), gl_state_cache, gl_uploads, gl_line_depth (the small
// wireframes' depth nudge), gl_outline_plan (which faces carry which
// outlines), gl_outlines (the faces drawn with them), gl_batching,
// gl_clipping, gl_edge_lists, gl_occlusion (what nearer panels hide),
// gl_present (the finished picture on its way out), gl_desktop and gl_es
// (what each build does in its own way). Where the renderer's threads run is
// the system's to say, through the hooks it gives.
#include "platform/gl/gl_executor_impl.h"

namespace platform {

void GlExecutor::Impl::Clear(uint32_t argb) {
    // The target has no alpha of its own: it is cleared opaque and draws
    // leave it so.
    glDepthMask(GL_TRUE);
    glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(argb & 0xFF) / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

GlExecutor::GlExecutor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlExecutor::~GlExecutor() = default;

void GlExecutor::DrawIntoDrawable(bool on) {
    Impl& s = *impl_;
    s.intoDrawable = on;
    s.presenter.ReadFrom(s.PictureFramebuffer());
    s.haveFrame = false;  // the frame drawn so far is not where the picture is now read
}

void GlExecutor::SetThreadPlacement(bool on) {
    Impl& s = *impl_;
    s.placing = on;
    if (!on && s.threadHooks.spread) s.threadHooks.spread();
}

void GlExecutor::SetThreadHooks(ThreadHooks hooks) {
    impl_->threadHooks = std::move(hooks);
}

void GlExecutor::Execute(const FrameRecord& frame) {
    Impl& s = *impl_;
    s.uploads.StartFrame();
    s.hidden = 0;
    s.shared = 0;
    s.linearDrawn = 0;
    // The multisample state is set once at start-up; whatever it is at the end
    // of the commands holds for the whole frame.
    for (const Command& c : frame.commands)
        if (c.kind == CommandKind::SetRenderState && c.state == RenderState::MultisampleAntialias)
            s.multisampleState = c.value != 0;
    const bool multisample = s.multisampleState && s.msaaSamples > 0;
    if (multisample && !s.msaaTarget.Built()) {
        std::string ignored;
        if (!s.msaaTarget.Build(s.msaaSamples, s.renderer, &ignored)) s.msaaSamples = 0;
    }
    const GLuint picture = s.PictureFramebuffer();
    const GLuint target = multisample && s.msaaSamples > 0 ? s.msaaTarget.Framebuffer() : picture;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    s.state.Reset(s.programs.Plain().program, s.vao);
    s.stride = 0;
    s.arrayBuffer = 0;
    s.lineDepth.Plan(frame);
    s.plan.Plan(frame);
    s.occlusion.Gather(frame, s.plan.DrawsOrdered() && s.hiding,
                       [&s](uint32_t j) { return s.plan.MayHide(j); });
    s.PlaceRendererThreads(true);

    for (const Command& c : frame.commands) {
        if (c.kind == CommandKind::Draw) {
            if (c.value < frame.draws.size()) s.AddDraw(frame, c.value);
        } else if (c.kind == CommandKind::Clear) {
            s.Flush(frame);
            s.Clear(c.value);
        }
    }
    s.Flush(frame);
    s.PlaceRendererThreads(false);

    if (target != picture) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, picture);
        glBlitFramebuffer(0, 0, FRAME_WIDTH, FRAME_HEIGHT, 0, 0, FRAME_WIDTH, FRAME_HEIGHT,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (s.uploads.SweepIfDue()) {
        // Deleting a bound buffer unbinds it.
        s.arrayBuffer = 0;
        s.elementBuffer = 0;
        s.stride = 0;
    }
    s.haveFrame = true;
}

}  // namespace platform
