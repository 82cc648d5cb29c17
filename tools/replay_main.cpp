// leatherfist-replay: runs the editor off-screen on a key script and writes the
// screen it leaves as a PNG, a raw page and a JSON report.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "presenters/png_export.hpp"
#include "presenters/shown_image.hpp"
#include "tools/replay/key_file.hpp"
#include "tools/replay/key_script.hpp"
#include "tools/replay/replay.hpp"

namespace {

int usage_error(const std::string& message) {
    std::cerr << "leatherfist-replay: " << message << "\n";
    return 2;
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs the Leatherfist character editor off-screen on a key script.",
                 "leatherfist-replay"};
    std::string folder = ".";
    std::string keys_file;
    std::string png_file;
    std::string page_file;
    std::string report_file;
    std::string keys;
    app.add_option("-C", folder,
                   "run in this folder (its BCDATA1.DAT, in any letter case, is the roster; a "
                   "script that saves writes to it)");
    app.add_option("--keys-file", keys_file,
                   "read the key script from FILE (- for standard input)");
    app.add_option("--png", png_file, "write the screen shown as a PNG");
    app.add_option("--page", page_file, "write the graphics page, one byte per pixel");
    app.add_option("--report", report_file,
                   "write the JSON report here instead of standard output");
    app.add_option("KEYS", keys, "the key script");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }

    const bool have_keys = app.count("KEYS") > 0;
    if (have_keys && !keys_file.empty())
        return usage_error("give the key script or --keys-file, not both");
    std::error_code folder_error;
    if (!std::filesystem::is_directory(folder, folder_error))
        return usage_error("no such folder: " + folder);
    // A key file is checked whole first, then streamed: its length costs no memory.
    std::optional<lf::ReplayOutcome> replayed;
    if (!keys_file.empty()) {
        auto file = lf::KeyFile::open(keys_file);
        if (!file) return usage_error(file.error());
        replayed = lf::run_replay(folder, [&file] { return file->next(); });
    } else {
        auto parsed = lf::parse_key_script(keys);
        if (!parsed) return usage_error(parsed.error());
        replayed = lf::run_replay(folder, std::move(*parsed));
    }
    const lf::ReplayOutcome& outcome = *replayed;
    for (const std::string& line : outcome.result.error_lines) std::cerr << line << "\n";

    int status = 0;
    if (!png_file.empty()) {
        const lf::ShownImage image = lf::shown_image(outcome.screen);
        if (const auto written = lf::write_png(png_file, image.width, image.height, image.pixels);
            !written) {
            std::cerr << "leatherfist-replay: " << written.error() << "\n";
            status = 1;
        }
    }
    const auto& page = outcome.screen.pixels();
    if (!page_file.empty() && !write_file(page_file, std::string(page.begin(), page.end()))) {
        std::cerr << "leatherfist-replay: cannot write " << page_file << "\n";
        status = 1;
    }
    const std::string report =
        lf::replay_report(outcome).dump(2, ' ', false,
                                        nlohmann::ordered_json::error_handler_t::replace) +
        "\n";
    if (report_file.empty()) {
        std::cout << report << std::flush;
    } else if (!write_file(report_file, report)) {
        std::cerr << "leatherfist-replay: cannot write " << report_file << "\n";
        status = 1;
    }
    return status;
}
