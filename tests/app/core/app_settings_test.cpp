/*
 * Checks how AppSettings moves between its record form, JSON and text. toJson and toString are
 * compared with fixed texts; fromJson is fed the defaults with a small change made to their JSON,
 * so that a failure points at the changed key. A refused value must raise the right one of two
 * error types with a telling message, and an accepted one must give a record equal to the defaults
 * apart from the field concerned.
 */
#include "app_errors.h"
#include "app_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qrw {
namespace {

using Json = AppSettings::Json;

TEST(AppSettings, defaultsInFileForm)
{
    // Pins every default, the key order and the number forms at once.
    EXPECT_EQ(AppSettings{}.toJson().dump(),
              R"({"audioLevelEnabled":false,"audioOutputEnabled":false,"audioDeviceName":"","audioAPIName":"",)"
              R"("colorFilter":[1.0,0.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,0.0,1.0,0.0],)"
              R"("colorFilterEnabled":false,"coloredVectorscopeBoxes":true,"showSMPTEVectorscopeBoxes":true,)"
              R"("enableLogging":true,"colorSpaceOverride":0,"lutEnabled":false,"lutPath":null,"lutIntensity":1.0,)"
              R"("falseColorMapPath":null,"falseColorFromPreset":true,"falseColorPresetIndex":0,)"
              R"("linesEnabled":[true,true,true,true,true],"peakingEnabled":false,"peakingColor":[0,255,0,255],)"
              R"("peakingThreshold":0.3,"peakingGain":4.0,"edgeDetectionMethod":0,)"
              R"("scaleEnabled":[true,true,true,true,true],"scaleTypes":[0,0,0,0,0],"scopeLayout":[0,1,2],)"
              R"("squareScopeType":0,"vScopeScale":1.0,"zebraThreshold":0.75,"selectedGPUDeviceIndex":null})");
}

TEST(AppSettings, textFormNamesEveryField)
{
    const std::string text = AppSettings{}.toString();
    EXPECT_EQ(text.substr(0, 54), "AppSettings(audioLevelEnabled: false, audioOutputEnabl");
    // Enum values appear here by type and name where the JSON has their number: scopeLayout is
    // [0,1,2] there and luma, rgbOverlayed, rgbParade in this text. The last part includes the
    // closing bracket, which pins selectedGPUDeviceIndex as the final field.
    for (const char* part :
         {"colorFilter: [1.0, 0.0, 0.0", "colorSpaceOverride: qrw_rocl_colorspace_e.none", "lutPath: null",
          "lutIntensity: 1.0", "peakingColor: [0, 255, 0, 255]",
          "scopeLayout: [ScopeTypes.luma, ScopeTypes.rgbOverlayed, ScopeTypes.rgbParade]",
          "squareScopeType: SquareScopeTypes.vector", "zebraThreshold: 0.75", "selectedGPUDeviceIndex: null)"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

// The defaults with one change applied to their JSON.
Json defaultsWith(const std::function<void(Json&)>& change)
{
    Json json = AppSettings{}.toJson();
    change(json);
    return json;
}

TEST(AppSettingsFromJson, refusesValuesThatDoNotFit)
{
    // A value of the wrong JSON kind, or a required key that is missing, raises TypeError; the
    // right kind with a value or length that does not fit raises ArgumentError.
    enum class Kind { type, argument };
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        Kind kind;
        std::string message; // a part of the error text
    };
    // The large numbers guard the step from JSON to int: 4294967296 is 2^32 and would become 0 in
    // a 32-bit int, a plausible index, so the range has to be checked before narrowing. Likewise
    // 18446744073709551615 is 2^64 - 1, which reads as -1 in a signed 64-bit type. Lists must have
    // their exact length: colorFilter has 20 numbers, so 19 and 21 are both refused.
    const std::vector<Case> cases = {
        {"map where an array belongs", [](Json& j) { j["colorFilter"] = Json::object(); }, Kind::type, "colorFilter"},
        {"1.0 in scopeLayout", [](Json& j) { j["scopeLayout"] = Json::parse("[0, 1.0, 2]"); }, Kind::argument,
         "Invalid value for ScopeTypes"},
        {"lutIntensity missing", [](Json& j) { j.erase("lutIntensity"); }, Kind::type, "lutIntensity"},
        {"text where a bool belongs", [](Json& j) { j["enableLogging"] = "true"; }, Kind::type, "enableLogging"},
        {"number where a text belongs", [](Json& j) { j["audioDeviceName"] = 5; }, Kind::type, "audioDeviceName"},
        {"text in peakingColor", [](Json& j) { j["peakingColor"] = Json::parse(R"([0, 255, "x", 255])"); }, Kind::type,
         "peakingColor"},
        {"colour space 4", [](Json& j) { j["colorSpaceOverride"] = 4; }, Kind::argument,
         "Invalid value for qrw_rocl_colorspace_e"},
        {"colour space -1", [](Json& j) { j["colorSpaceOverride"] = -1; }, Kind::argument,
         "Invalid value for qrw_rocl_colorspace_e"},
        {"edge detection 2", [](Json& j) { j["edgeDetectionMethod"] = 2; }, Kind::argument,
         "Invalid value for qrw_rocl_edge_detection_method_e"},
        {"square scope 3.5", [](Json& j) { j["squareScopeType"] = 3.5; }, Kind::argument,
         "Invalid value for SquareScopeTypes"},
        {"square scope 1e300", [](Json& j) { j["squareScopeType"] = 1e300; }, Kind::argument,
         "Invalid value for SquareScopeTypes"},
        {"scale type 2", [](Json& j) { j["scaleTypes"] = Json::parse("[0, 0, 0, 0, 2]"); }, Kind::argument,
         "Invalid value for WFScaleTypes"},
        {"scope type 18446744073709551615",
         [](Json& j) { j["scopeLayout"] = Json::parse("[0, 1, 18446744073709551615]"); }, Kind::argument,
         "Invalid value for ScopeTypes"},
        {"short colorFilter", [](Json& j) { j["colorFilter"].erase(19); }, Kind::argument, "colorFilter"},
        {"short linesEnabled", [](Json& j) { j["linesEnabled"].erase(4); }, Kind::argument, "linesEnabled"},
        {"long scopeLayout", [](Json& j) { j["scopeLayout"].push_back(3); }, Kind::argument, "scopeLayout"},
        {"long colorFilter", [](Json& j) { j["colorFilter"].push_back(0.0); }, Kind::argument, "colorFilter"},
        {"short peakingColor", [](Json& j) { j["peakingColor"] = Json::parse("[0, 255]"); }, Kind::argument,
         "peakingColor"},
        {"preset index beyond int", [](Json& j) { j["falseColorPresetIndex"] = 1e30; }, Kind::argument,
         "falseColorPresetIndex"},
        {"GPU index beyond int", [](Json& j) { j["selectedGPUDeviceIndex"] = 4294967296LL; }, Kind::argument,
         "selectedGPUDeviceIndex"},
        {"real beyond double", [](Json& j) { j["vScopeScale"] = Json::parse("1e400"); }, Kind::argument, "vScopeScale"},
        {"first failing key decides",
         [](Json& j) {
             // Both keys are broken and both give a type error, so only the message tells them
             // apart: audioLevelEnabled comes first in the key order and is reported, although
             // lutIntensity is removed first here.
             j.erase("lutIntensity");
             j["audioLevelEnabled"] = nullptr;
         },
         Kind::type, "audioLevelEnabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json;
        try {
            // The change runs in here, and a Json::parse inside it may itself throw, as it can for
            // 1e400; such a case has no JSON to hand to fromJson and ends with the kind check.
            json = defaultsWith(c.change);
        } catch (const Json::exception& e) {
            // A number the decoder itself refuses is refused before the record sees it.
            EXPECT_EQ(c.kind, Kind::argument) << e.what();
            continue;
        }
        try {
            AppSettings::fromJson(json);
            ADD_FAILURE() << "accepted";
        } catch (const TypeError& e) {
            EXPECT_EQ(c.kind, Kind::type) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        } catch (const ArgumentError& e) {
            EXPECT_EQ(c.kind, Kind::argument) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(AppSettingsFromJson, acceptsTheOddFormsTheFileAllows)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::function<void(AppSettings&)> expected; // applied to the defaults
    };
    // A fraction is cut toward zero: -2.9 gives -2, where rounding down would give -3. lutPath may
    // be missing, unlike lutIntensity in the table above, because having no path is a valid state.
    // An expected lambda that does nothing means that the result equals the defaults.
    const std::vector<Case> cases = {
        {"1.7 as square scope reads as chroma", [](Json& j) { j["squareScopeType"] = 1.7; },
         [](AppSettings& s) { s.squareScopeType = SquareScopeTypes::chroma; }},
        {"lutPath missing reads as none", [](Json& j) { j.erase("lutPath"); }, [](AppSettings&) {}},
        {"lutPath text", [](Json& j) { j["lutPath"] = "/luts/a.cube"; },
         [](AppSettings& s) { s.lutPath = "/luts/a.cube"; }},
        {"null GPU index means no choice", [](Json& j) { j["selectedGPUDeviceIndex"] = nullptr; }, [](AppSettings&) {}},
        {"GPU index 2.9 reads as 2", [](Json& j) { j["selectedGPUDeviceIndex"] = 2.9; },
         [](AppSettings& s) { s.selectedGPUDeviceIndex = 2; }},
        {"preset index -2.9 reads as -2", [](Json& j) { j["falseColorPresetIndex"] = -2.9; },
         [](AppSettings& s) { s.falseColorPresetIndex = -2; }},
        {"whole number as a real", [](Json& j) { j["lutIntensity"] = 1; }, [](AppSettings&) {}},
        {"peaking colour 254.9 reads as 254", [](Json& j) { j["peakingColor"][1] = 254.9; },
         [](AppSettings& s) { s.peakingColor[1] = 254; }},
        {"unknown keys are ignored", [](Json& j) { j["someday"] = Json::array(); }, [](AppSettings&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings expected;
        c.expected(expected);
        // Compares the whole record, so a change that spills into another field fails as well.
        EXPECT_EQ(AppSettings::fromJson(defaultsWith(c.change)), expected);
    }
}

TEST(AppSettings, derivedValues)
{
    AppSettings s;
    // Only the low byte of a component counts: 256 + 51 is 307, its low byte is 51, and 51 / 255
    // gives 0.2.
    s.peakingColor = {255, 0, 256 + 51, 0};
    EXPECT_EQ(s.peakingColorValue(), (AppSettings::DisplayColor{1.0, 0.0, 0.2, 0.0}));
    // Duplicates go and the first appearance sets the order, so rgbParade stays ahead of luma.
    s.scopeLayout = {ScopeTypes::rgbParade, ScopeTypes::luma, ScopeTypes::rgbParade};
    EXPECT_EQ(s.scopeLayoutSet(), (std::vector<ScopeTypes>{ScopeTypes::rgbParade, ScopeTypes::luma}));
}

} // namespace
} // namespace qrw
