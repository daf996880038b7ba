#include "platform/web/web_present.h"

namespace platform {

void CanvasPresenter::Present() {
    executor_->DrawToDefaultFramebuffer(width_, height_);
}

}  // namespace platform
