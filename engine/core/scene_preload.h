// Loading a scene's data files ahead of the scene, one file at a time, so a
// caller that must give control back every few tens of milliseconds (a web
// page, whose browser shows nothing and takes no input while the program
// runs) can spread the work over frames; the scene then builds from the
// asset cache.
//
// What it loads: the ".json" files the scene names (templates, meshes,
// clips and other data assets, whose class the file itself names, so they
// load the same whoever asks for them), found among the texts of each
// file's strings, and the ones those name in turn, each before the file
// that names it. Pictures and sounds are left to the files that use them
// (a picture loads as whatever kind of asset its user asks for). It is
// only a head start: a file it misses, or one that fails here, is loaded
// with the scene, which then reports the problem in the scene's terms.
#pragma once

#include <string>
#include <string_view>
#include <set>
#include <vector>

namespace engine {

class ScenePreload {
public:
    // `scenePath`: the scene file's asset path (read at the first Next).
    explicit ScenePreload(std::string scenePath);

    // Loads the next data file into the current engine's asset cache (and
    // reads and searches the files it takes to find it); false, doing
    // nothing, once none is left.
    bool Next();

    // Files dealt with so far (loaded, or found missing or unusable), and
    // files found so far (more come to light as files are read): a share
    // of the work done for a loading bar, which may go back a little.
    int done() const { return done_; }
    int found() const { return found_; }

    // The texts of `text`'s JSON strings that name ".json" files, in order,
    // repeats included (strings with escapes are skipped: no path needs one).
    static std::vector<std::string_view> DataFileNames(std::string_view text);

private:
    struct Pending {
        std::string path;
        bool searched = false;
    };
    // Files still to read or load, the next on top; a file may stand in it
    // more than once (named again later, it moves up).
    std::vector<Pending> stack_;
    std::set<std::string> foundSet_;  // counted in found_
    std::set<std::string> open_;      // read, waiting for what they name
    std::set<std::string> finished_;  // loaded or given up
    std::string scene_;
    int done_ = 0;
    int found_ = 0;
};

}  // namespace engine
