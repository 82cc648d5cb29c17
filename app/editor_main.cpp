// leatherfist-editor: the editor in a window.

#include <cstdlib>

#include "interaction/program_flow.hpp"
#include "presenters/window/window_presenter.hpp"

int main() {
    lf::WindowPresenter presenter;
    return lf::run_editor(presenter, ".").exit_status;
}
