// Helpers of the environment tests: the python models' cases
// (env_model.py), the flat form of a settings record that the models write,
// and environments built by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Map/EnvInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace envtest {

using Bytes = std::vector<uint8_t>;

// Runs env_model.py in `mode` into a fresh folder once per suite.
class ModelCases {
public:
    explicit ModelCases(const char *mode) {
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Map/env_model.py") + " " + mode + " " +
                                          dir.Path());
        status = run.status;
        output = run.output;
    }
    std::string File(const std::string &name) const { return dir.Path() + "/" + name; }
    Bytes Read(const std::string &name) const {
        std::ifstream in(File(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The closed name list of a .names file (one UTF-8 name a line).
    std::u16string Names(const std::string &name) const {
        std::ifstream in(File(name));
        std::u16string list;
        for (std::string line; std::getline(in, line);)
            list += WideOf(line) + u'\0';
        return list + u'\0';
    }

    TempDir dir;
    int status = -1;
    std::string output;
};

inline std::string Narrow(const char16_t *name) {
    if (!name)
        return "~";
    std::string s;
    for (; *name; ++name)
        s += char(*name);
    return s;
}

// The record in the order of environment.py's flatten(): numbers and names.
inline std::vector<std::string> Flatten(const EnvParams &p) {
    std::vector<std::string> out;
    auto num = [&out](double v) {
        std::ostringstream s;
        s.precision(9);
        s << v;
        out.push_back(s.str());
    };
    auto bytes = [&num](const uint8_t *b, int n) {
        for (int i = 0; i < n; ++i)
            num(b[i]);
    };
    auto name = [&out](const char16_t *n) { out.push_back("N" + Narrow(n)); };
    num(p.flags);
    num(p.centre[0]);
    num(p.centre[1]);
    num(p.innerSq);
    num(p.outerSq);
    const EnvCloudParams &c = p.cloud;
    for (float v : {c.opacity, c.fadeBand, c.height, c.tiling, c.scrollFactor})
        num(v);
    name(c.texture);
    for (float v : {p.post.baseBloom, p.post.tintBlend, p.post.tintAmount})
        num(v);
    bytes(p.post.tintColour, 3);
    bytes(p.fog.colour, 3);
    for (float v : {p.fog.start, p.fog.end, p.fog.hazeNear, p.fog.hazeFar})
        num(v);
    bytes(p.light.ambientColour, 3);
    num(p.light.ambientIntensity);
    bytes(p.light.sunColour, 3);
    num(p.light.sunIntensity);
    num(p.light.sunAngle);
    name(p.extraName);
    const EnvSkyParams &s = p.sky;
    for (float v : {s.domeSize, s.hazeOffset, s.hazeHeight})
        num(v);
    name(s.skyTexture);
    name(s.cloudTexture1);
    name(s.cloudTexture2);
    for (float v : {s.scrollSpeed[0], s.scrollSpeed[1], s.sunSize})
        num(v);
    name(s.sunTexture);
    const EnvWaterParams &w = p.water;
    num(w.kind);
    num(w.flags);
    for (float v : {w.level, w.amplitude, w.detailScale, w.detailScale2, w.detailScroll, w.colourScale,
                    w.colourScroll, w.fresnel, w.specularStrength, w.specularSize})
        num(v);
    bytes(w.waterColour, 4);
    bytes(w.surfaceColour, 4);
    name(w.colourTexture);
    name(w.detailTexture);
    for (float v : {p.wind.azimuth, p.wind.elevation, p.wind.gust, p.wind.speed})
        num(v);
    return out;
}

// Field positions of colour bytes in the flat form: the model writes their
// unrounded blend, the record holds the nearest byte.
inline bool IsColourField(size_t i) {
    return (i >= 14 && i <= 19) || (i >= 24 && i <= 26) || (i >= 28 && i <= 30) || (i >= 56 && i <= 63);
}

// The magnitude a field's values reach in the tests' environments: fog
// distances run to 20,000 and water values to 100; the rest stay near 1.
inline double FieldScale(size_t i) {
    return i >= 20 && i <= 23 ? 20000.0 : i >= 46 && i <= 55 ? 100.0 : 1.0;
}

// Compares a record with a model line's fields (numbers within tolerance of
// their field's magnitude); names without case (the intern table keeps the
// first spelling). Returns the mismatches.
inline std::string Compare(const EnvParams &p, const std::vector<std::string> &want, double tolerance) {
    const std::vector<std::string> got = Flatten(p);
    if (got.size() != want.size())
        return "field count " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    std::string bad;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i][0] == 'N') {
            std::string a = got[i].substr(1), b = want[i];
            for (char &ch : a)
                ch = char(tolower(ch));
            for (char &ch : b)
                ch = char(tolower(ch));
            if (a != b)
                bad += " [" + std::to_string(i) + "] " + got[i].substr(1) + " vs " + want[i];
            continue;
        }
        const double g = std::stod(got[i]), w = std::stod(want[i]);
        const double limit = IsColourField(i) ? 0.5 + 1e-3 : tolerance * std::max(FieldScale(i), std::fabs(w));
        if (!(std::fabs(g - w) <= limit))
            bad += " [" + std::to_string(i) + "] " + got[i] + " vs " + want[i];
    }
    return bad;
}

inline std::vector<std::string> Split(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

}  // namespace envtest
