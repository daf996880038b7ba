#include "app/app.h"

int main() {
    auto system = platform::CreateSdlSystem();
    return RunGame(*system);
}
