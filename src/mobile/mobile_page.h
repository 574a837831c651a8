// The mobile layout's settings page.
#pragma once

namespace kv {
struct App;
}
