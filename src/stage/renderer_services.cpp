// The renderer's services as installed (renderer_services.h).
#include "stage/renderer_services.h"

namespace kv {

namespace {
RendererServices g_services;  // the GUI thread's alone
}  // namespace

void install_renderer_services(const RendererServices& services) { g_services = services; }

const RendererServices& renderer_services() { return g_services; }

}  // namespace kv
