// The shipped game scene with one change each (tests/scene_corpus/*.json),
// played by the real executable: a scene that lacks what the game needs, or
// goes past a limit, exits 2 with one line naming the file, the JSON path and
// the problem; one that loads but whose game never starts exits 1 saying so
// once; the others play cleanly. Never a crash or a hang.
//
// A corpus file picks a place in game.json ("object": names from the root
// down, "component": a class on it; or "templateRef": a template copy) and
// makes one change there: "set" fields, "prepend" to lists, "remove" the
// component, "duplicate" the object, nest "nestChildren" objects or a
// "nestValue" of lists, "templateWithout" a component of the copied
// template, "addOverride" to a template copy, or set fields of copies of the
// pool descriptions ("poolAsset"). "line" is the one expected error line
// ("lines" when there are more): {file}, {path} (the changed place),
// {original} (what was duplicated) and {*} (anything).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/files.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

const fs::path kSource = CRUSH_SOURCE_DIR;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(kSource / "tests" / "scene_corpus"))
        if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Place {
    Json* object = nullptr;
    std::string objectPath;
    Json* component = nullptr;
    std::string componentPath;
};

// The object reached by names from the scene's roots ("A/B/C").
Place FindObject(Json& scene, const std::string& names) {
    Place p;
    Json* list = &scene["objects"];
    std::string listPath = "/objects";
    std::stringstream ss(names);
    std::string name;
    while (std::getline(ss, name, '/')) {
        p.object = nullptr;
        for (size_t i = 0; list && i < list->size(); ++i)
            if ((*list)[i].value("name", "") == name) {
                p.object = &(*list)[i];
                p.objectPath = listPath + "/" + std::to_string(i);
                break;
            }
        if (!p.object) return p;
        list = p.object->contains("children") ? &(*p.object)["children"] : nullptr;
        listPath = p.objectPath + "/children";
    }
    return p;
}

struct Mutated {
    std::string text;
    std::string path;
    std::string original;
};

Mutated Mutate(const Json& change, const fs::path& work) {
    Json scene = Json::parse(ReadText(kSource / "assets" / "scenes" / "game.json"));
    Place p;
    if (change.contains("object")) p = FindObject(scene, change["object"].get<std::string>());
    if (change.contains("templateRef")) {
        auto& objs = scene["objects"];
        for (size_t i = 0; i < objs.size(); ++i)
            if (objs[i].value("template", "") == change["templateRef"].get<std::string>()) {
                p.object = &objs[i];
                p.objectPath = "/objects/" + std::to_string(i);
            }
    }
    Mutated m;
    if (change.contains("object") || change.contains("templateRef")) {
        if (!p.object) throw std::runtime_error("no such object in game.json");
        if (change.contains("component")) {
            auto& cs = (*p.object)["components"];
            for (size_t i = 0; i < cs.size(); ++i)
                if (cs[i].value("class", "") == change["component"].get<std::string>()) {
                    p.component = &cs[i];
                    p.componentPath = p.objectPath + "/components/" + std::to_string(i);
                }
            if (!p.component) throw std::runtime_error("no such component in game.json");
        }
    }
    Json* target = p.component ? p.component : p.object;
    m.path = p.component && change.value("at", "") != "object" ? p.componentPath : p.objectPath;
    m.original = p.objectPath;
    std::string nested;
    if (change.contains("set"))
        for (auto& [k, v] : change["set"].items()) (*target)[k] = v;
    if (change.contains("prepend"))
        for (auto& [k, v] : change["prepend"].items()) (*target)[k].insert((*target)[k].begin(), v);
    if (change.value("remove", false)) {
        auto& cs = (*p.object)["components"];
        for (size_t i = 0; i < cs.size(); ++i)
            if (&cs[i] == p.component) {
                cs.erase(cs.begin() + static_cast<long>(i));
                break;
            }
    }
    if (change.value("duplicate", false)) {
        auto& objs = scene["objects"];
        size_t at = std::stoul(p.objectPath.substr(std::string("/objects/").size()));
        Json copy = *p.object;
        objs.insert(objs.begin() + static_cast<long>(at) + 1, copy);
        m.path = "/objects/" + std::to_string(at + 1);
    }
    // Deep values are spliced in as text: building them as JSON values here
    // would need the very recursion the game must not do.
    if (change.contains("nestChildren")) {
        int n = change["nestChildren"].get<int>();
        (*target)["children"] = "@@NESTED@@";
        for (int i = 0; i < n; ++i) nested += R"({"children":[)";
        nested += "{}";
        for (int i = 0; i < n; ++i) nested += "]}";
        nested = "[" + nested + "]";
    }
    if (change.contains("nestValue"))
        for (auto& [k, v] : change["nestValue"].items()) {
            (*target)[k] = "@@NESTED@@";
            int n = v.get<int>();
            nested = std::string(static_cast<size_t>(n), '[') + std::string(static_cast<size_t>(n), ']');
        }
    if (change.contains("templateWithout")) {
        std::string ref = (*p.object)["template"].get<std::string>();
        Json t = Json::parse(ReadText(kSource / "assets" / ref));
        auto& cs = t["object"]["components"];
        for (size_t i = 0; i < cs.size(); ++i)
            if (cs[i].value("class", "") == change["templateWithout"].get<std::string>()) {
                cs.erase(cs.begin() + static_cast<long>(i));
                break;
            }
        fs::create_directories(work / "corpus_templates");
        std::ofstream(work / "corpus_templates" / fs::path(ref).filename()) << t.dump();
        (*p.object)["template"] = "corpus_templates/" + fs::path(ref).filename().string();
    }
    if (change.contains("addOverride")) {
        auto& list = (*p.object)["overrides"];
        list.push_back(change["addOverride"]);
        m.path = p.objectPath + "/overrides/" + std::to_string(list.size() - 1);
    }
    if (change.contains("poolAsset")) {
        fs::create_directories(work / "corpus_pooling");
        for (auto& e : fs::directory_iterator(kSource / "assets" / "Pooling")) {
            Json pool = Json::parse(ReadText(e.path()));
            for (auto& [k, v] : change["poolAsset"].items()) pool[k] = v;
            std::ofstream(work / "corpus_pooling" / e.path().filename()) << pool.dump();
        }
        (*target)["loadingPath"] = "corpus_pooling";
    }
    m.text = scene.dump();
    if (!nested.empty()) m.text.replace(m.text.find("\"@@NESTED@@\""), 12, nested);
    return m;
}

std::string Expand(std::string s, const std::string& key, const std::string& value) {
    for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
    return s;
}

// The parts of `pattern` between {*} appear in `line` in order.
bool Matches(const std::string& line, const std::string& pattern) {
    size_t from = 0, start = 0;
    for (;;) {
        size_t star = pattern.find("{*}", start);
        std::string part = pattern.substr(start, star == std::string::npos ? std::string::npos : star - start);
        size_t at = line.find(part, from);
        if (at == std::string::npos || (start == 0 && at != 0)) return false;
        from = at + part.size();
        if (star == std::string::npos) return from == line.size();
        start = star + 3;
    }
}

class SceneCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneCorpus, ExitsTwoWithTheLineOrPlaysCleanly) {
    const Json change = Json::parse(ReadText(kSource / "tests" / "scene_corpus" / (GetParam() + ".json")));
    const test_support::TempFolder folder("corpus");
    const fs::path& work = folder.dir();
    Mutated m = Mutate(change, work);
    const fs::path scene = work / "game.json";
    std::ofstream(scene, std::ios::binary) << m.text;

    std::string cmd = std::string(CRUSH_BINARY_DIR) + "/app/crush --headless --frames 120 --scene " + scene.string() +
                      " --prefs " + (work / "prefs").string() + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << "crashed: " << output.substr(0, 2000);
    const int expected = change["exit"].get<int>();
    EXPECT_EQ(WEXITSTATUS(status), expected) << output.substr(0, 2000);

    std::vector<std::string> errors;
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[error] ", 0) == 0) errors.push_back(line.substr(8));
    if (expected == 0) {
        EXPECT_TRUE(errors.empty()) << output.substr(0, 2000);
    } else {
        Json wanted = change.contains("lines") ? change["lines"] : Json::array({change["line"]});
        ASSERT_EQ(errors.size(), wanted.size()) << output.substr(0, 2000);
        for (size_t i = 0; i < wanted.size(); ++i) {
            std::string want = wanted[i].get<std::string>();
            want = Expand(Expand(Expand(want, "{file}", scene.string()), "{path}", m.path), "{original}", m.original);
            EXPECT_TRUE(Matches(errors[i], want)) << errors[i] << "\n  expected: " << want;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, SceneCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& p) { return p.param; });

}  // namespace
