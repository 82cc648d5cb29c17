/*
 * Builds the help page in a local Screen and hands it to the presenter once, in finish, after the
 * attempt to open it. The caller's reason is the only text that varies.
 */
#include "app/start_hint.hpp"

#include "screen/page.hpp"

namespace lf {

// The reason lands between a colon and a full stop, so it is a phrase without its own: "with
// --terminal none is asked" ends the sentence.
void show_start_hint(Presenter& presenter, const std::string& reason) {
    Screen screen;
    // Whether or not it opened, the presenter leaves the text screen behind.
    [[maybe_unused]] const Result<> opened = presenter.open_graphics();
    show_text_screen(screen);
    set_colour(screen, colour::light_grey);
    // A braced list in a range-for needs one element type; the line with the reason is a
    // std::string, so the literals are wrapped to match.
    for (const std::string& line : {
             std::string("Leatherfist Character Editor"),
             std::string(),
             std::string("It edits the roster BCDATA1.DAT in the game's folder. No folder was "
                         "named,"),
             std::string("this one holds no roster, none was opened before, and no folder "
                         "chooser"),
             "could be asked: " + reason + ".",
             std::string(),
             std::string("Start it with the game's folder, or with the roster file itself:"),
             std::string(),
             std::string("  leatherfist-editor ~/games/leatherfist"),
             std::string("  leatherfist-editor ~/games/leatherfist/BCDATA1.DAT"),
             std::string(),
             std::string("or open BCDATA1.DAT with it from a file manager. The folder is "
                         "remembered,"),
             std::string("and a start without one opens it again."),
         })
        put_text_line(screen, line);
    presenter.finish(screen, {});
}

}  // namespace lf
