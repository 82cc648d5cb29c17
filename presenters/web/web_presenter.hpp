#pragma once
// The browser presenter: the page on the web page's canvas, keys from its keydown
// events, the bell through Web Audio. Only the Emscripten build has it.

#include <memory>

#include "input/presenter.hpp"

namespace lf {

std::unique_ptr<Presenter> make_web_presenter();

}  // namespace lf
