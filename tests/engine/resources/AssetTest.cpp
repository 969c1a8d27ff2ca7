/*
 * Loads assets of each kind by path and checks the value, the cache and the exact error text. Most
 * tests write a file into the scratch root, load it through Resources and compare; where one path
 * is rewritten case by case, the cache is emptied first, as a cached asset would hide the new
 * file. WAV files are put together in memory from small byte helpers, so every header field can be
 * set or spoiled. The last tests start loads in the background and step the app until they
 * complete, since results are delivered on the main thread.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Fixture.h"
#include "engine/core/AudioClip.h"
#include "engine/core/Material.h"
#include "engine/core/Prefab.h"
#include "engine/core/Sprite.h"
#include "tests/support/StepUntil.h"

using namespace engine;
using namespace restest;

namespace restest {

// A plain struct standing for a game's own config type; the field names double as the JSON keys.
struct GameSettings {
  int lives = 0;
  std::string name;
  std::vector<float> speeds;
};
// Generates the JSON conversions, which must live in the type's own namespace to be found. Every
// listed key has to be present, while extra keys in the file are ignored.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(GameSettings, lives, name, speeds)

}  // namespace restest

// Makes the struct loadable through Resources. The specialisation has to stand at a scope
// enclosing engine and before the first Load of this type.
template <>
struct engine::AssetKind<GameSettings> : engine::JsonAssetKind<GameSettings> {};

namespace {

class AssetTest : public ResourcesFixture {};

TEST_F(AssetTest, MissingOrOutsideTheRootsIsNoneWithoutError) {
  // A real file of that name inside a root, so the paths below can't be refused merely because the
  // name exists nowhere.
  Write("Inside.txt", "x");
  // The fourth path goes down one folder and up two, so it leaves the root although it starts
  // inside. All five give null with an empty error, unlike a file that exists but can't be read.
  for (const char* path : {"Text/nothing", "../Inside", "/etc/hostname", "Text/../../Inside", ""}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Resources::Load<TextAsset>(path), nullptr);
    EXPECT_EQ(Resources::LastError(), "");
  }
  EXPECT_EQ(logs.Count(log::Level::Error), 0u);
}

TEST_F(AssetTest, TextByPathWithoutExtension) {
  auto text = Resources::Load<TextAsset>("Text/hello");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "hello\nworld");
  EXPECT_EQ(text->Name(), "hello");
  // 5 + 1 + 5: the newline counts and nothing is appended.
  EXPECT_EQ(text->Bytes().size(), 11u);
}

TEST_F(AssetTest, EarlierRootWinsAndCacheHoldsUntilUnloaded) {
  auto fromAssets = Resources::Load<TextAsset>("Text/hello");
  ASSERT_TRUE(fromAssets);
  // Written only after the first load, so the new file could win by root order but must not show
  // until the path is unloaded.
  Write("Text/hello.txt", "scratch");  // the scratch root is searched first
  EXPECT_EQ(Resources::Load<TextAsset>("Text/hello"), fromAssets) << "cached";
  EXPECT_TRUE(Resources::IsLoaded<TextAsset>("Text/hello"));
  Resources::Unload("Text/hello");
  EXPECT_FALSE(Resources::IsLoaded<TextAsset>("Text/hello"));
  auto reloaded = Resources::Load<TextAsset>("Text/hello");
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->Text(), "scratch");
  EXPECT_EQ(fromAssets->Text(), "hello\nworld") << "a holder keeps its copy";
}

TEST_F(AssetTest, UnloadUnusedDropsOnlyWhatNothingHolds) {
  auto held = Resources::Load<TextAsset>("Text/hello");
  ASSERT_TRUE(held);
  // The returned pointer is dropped at the end of this statement, which leaves the cache as the
  // only holder.
  ASSERT_TRUE(Resources::Load<ConfigAsset>("Config/Game"));
  EXPECT_EQ(Resources::UnloadUnused(), 1u);
  EXPECT_TRUE(Resources::IsLoaded<TextAsset>("Text/hello"));
  EXPECT_FALSE(Resources::IsLoaded<ConfigAsset>("Config/Game"));
  EXPECT_EQ(Resources::Load<TextAsset>("Text/hello"), held);
}

TEST_F(AssetTest, OnePathServesSeveralKinds) {
  // The same path is loaded as three types, so a cached text must not be handed out for the
  // config; the cache has to tell kinds apart.
  auto text = Resources::Load<TextAsset>("Config/Game");
  auto config = Resources::Load<ConfigAsset>("Config/Game");
  auto typed = Resources::Load<GameSettings>("Config/Game");
  ASSERT_TRUE(text && config && typed);
  EXPECT_EQ(text->Text().front(), '{');
  std::vector<std::string> keys;
  // A default nlohmann object would list its keys sorted; zeta coming before alpha shows that the
  // file's order survives.
  for (auto& [key, value] : config->Data().items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"lives", "name", "speeds", "zeta", "alpha"})) << "file order kept";
  EXPECT_EQ(typed->lives, 3);
  EXPECT_EQ(typed->name, "RedeRuri");
  EXPECT_EQ(typed->speeds, (std::vector<float>{1.5f, 2.5f}));
  EXPECT_EQ(config->As<GameSettings>().name, "RedeRuri");
}

TEST_F(AssetTest, TypedConfigWithWrongFieldTypeIsALoadError) {
  // Valid JSON throughout, so the failure has to come from converting the field and not from
  // parsing.
  Write("Config/Broken.json", R"({"lives": "three", "name": "x", "speeds": []})");
  EXPECT_EQ(Resources::Load<GameSettings>("Config/Broken"), nullptr);
  // rfind with position 0 is a starts-with test: the message must begin with the file's path.
  EXPECT_EQ(Resources::LastError().rfind("Config/Broken.json: ", 0), 0u) << Resources::LastError();
  EXPECT_NE(Resources::LastError().find("type must be number"), std::string::npos) << Resources::LastError();
}

TEST_F(AssetTest, MaterialReadsColourShaderTextureAndNamedValues) {
  auto m = Resources::Load<Material>("Materials/Red");
  ASSERT_TRUE(m) << Resources::LastError();
  EXPECT_EQ(m->Color(), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(m->Shader(), "Unlit");
  EXPECT_EQ(m->Texture(), "Textures/Cube");
  EXPECT_FLOAT_EQ(m->GetFloat("glossiness"), 0.25f);
  EXPECT_EQ(m->GetColor("emission"), glm::vec4(0, 0.5f, 1, 1));
  EXPECT_FALSE(m->HasProperty("metallic"));
  // Copying by value separates the two, so changing the copy must not reach the cached material
  // that others share.
  Material copy = *m;  // an instance to vary, leaving the shared one alone
  copy.SetColor(glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(m->Color(), glm::vec4(1, 0, 0, 1));
}

TEST_F(AssetTest, BadMaterialsNameFileAndField) {
  // Each expected text is a prefix. A fault inside a nested object is named by its dotted path,
  // such as floats.gloss, and a document of the wrong type has no field to name.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"color": "#GG0000"})", "Materials/Bad.json: color: expected a colour"},
      {R"({"color": ["r", 0, 0]})", "Materials/Bad.json: color: "},
      {R"({"shine": 1})", "Materials/Bad.json: shine: unknown field"},
      {R"({"floats": {"gloss": "high"}})", "Materials/Bad.json: floats.gloss: expected a number"},
      {R"({"colors": {"emission": [1]}})", "Materials/Bad.json: colors.emission: expected [r, g, b]"},
      {R"([1])", "Materials/Bad.json: expected a material object"},
  };
  for (auto& [content, expected] : cases) {
    SCOPED_TRACE(content);
    Resources::UnloadAll();
    Write("Materials/Bad.json", content);
    EXPECT_EQ(Resources::Load<Material>("Materials/Bad"), nullptr);
    EXPECT_EQ(Resources::LastError().rfind(expected, 0), 0u) << Resources::LastError();
  }
}

// ---- sprites ----------------------------------------------------------------------

TEST_F(AssetTest, SpriteFromPngHasSizeAndPixels) {
  // 3 x 2, RGBA: red, green, blue / white, black, half-transparent grey.
  const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                  255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128};
  // The PNG writer doesn't create folders, so this has to come first.
  std::filesystem::create_directories(scratch / "Sprites");
  // The last argument is the row length in bytes, 3 pixels × 4 channels = 12. The function returns
  // 0 on failure. PNG is lossless, so the pixels must come back byte for byte.
  ASSERT_NE(stbi_write_png((scratch / "Sprites/Tile.png").c_str(), 3, 2, 4, pixels, 3 * 4), 0);
  auto sprite = Resources::Load<Sprite>("Sprites/Tile");
  ASSERT_TRUE(sprite) << Resources::LastError();
  EXPECT_EQ(sprite->Width(), 3);
  EXPECT_EQ(sprite->Height(), 2);
  ASSERT_EQ(sprite->Pixels().size(), sizeof pixels);
  EXPECT_EQ(std::memcmp(sprite->Pixels().data(), pixels, sizeof pixels), 0);
  EXPECT_EQ(sprite->Pixel(1, 0), glm::vec4(0, 1, 0, 1));
  // All four channels read 128 / 255, about 0.502, so the colour is not multiplied by its alpha,
  // which would give about 0.25.
  EXPECT_EQ(sprite->Pixel(2, 1), glm::vec4(128.f / 255.f));
  EXPECT_EQ(sprite->Pixel(3, 0), glm::vec4(0)) << "outside reads as clear";
}

TEST_F(AssetTest, CorruptImageIsALoadError) {
  // The first eight bytes are a correct PNG signature, so the file is recognised as PNG and has to
  // fail in what follows.
  Write("Sprites/Broken.png", "\x89PNG\r\n\x1a\n not really");
  EXPECT_EQ(Resources::Load<Sprite>("Sprites/Broken"), nullptr);
  EXPECT_EQ(Resources::LastError().rfind("Sprites/Broken.png: not a readable image", 0), 0u) << Resources::LastError();
}

// ---- WAV clips -----------------------------------------------------------------------

void Put16(std::string& s, unsigned v) {
  // Low byte first, as WAV requires, whatever the machine's own byte order: 0x1234 becomes 34 12.
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// The id must have four characters. The size field counts the body without its padding: "abc" is
// stored with size 3 but takes 4 bytes, so a reader that skips only 3 loses its place.
std::string Chunk(const char* id, const std::string& body) {
  std::string s(id, 4);
  Put32(s, static_cast<unsigned>(body.size()));
  s += body;
  if (body.size() % 2) s += '\0';
  return s;
}
// Builds a 16-byte fmt body, or 40 bytes in the extensible form. Values aren't checked, so tests
// can ask for zero channels or 12 bits. The derived fields follow from them: 44100 Hz, 2 channels
// and 16 bits give 176400 bytes per second and 4 bytes per frame.
std::string Fmt(unsigned format, unsigned channels, unsigned rate, unsigned bits, bool extensible = false) {
  std::string f;
  Put16(f, extensible ? 0xFFFE : format);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, channels * bits / 8);
  Put16(f, bits);
  if (extensible) {
    // The size of the extension: 2 for the valid bits, 4 for the speaker mask, 2 for the real
    // format and 14 for the rest of its identifier. The outer format field only says that the real
    // one is found here.
    Put16(f, 22);
    Put16(f, bits);
    Put32(f, 0);
    Put16(f, format);
    f += std::string(14, '\x01');
  }
  return f;
}
// The size counts the four letters of WAVE and the chunks, but not the RIFF tag or the size field
// itself.
std::string Riff(const std::string& chunks) {
  std::string s = "RIFF";
  Put32(s, static_cast<unsigned>(chunks.size() + 4));
  return s + "WAVE" + chunks;
}
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}
std::string Floats(std::initializer_list<float> values) {
  std::string s;
  for (float v : values) {
    // Copies the float's bytes in the machine's order, which is the file's order on little-endian
    // hardware.
    char b[4];
    std::memcpy(b, &v, 4);
    s.append(b, 4);
  }
  return s;
}

struct WavCase {
  const char* name;
  std::string file;
  int rate;
  int channels;
  std::vector<float> samples;
};

TEST_F(AssetTest, WavClipsDecodeEverySampleFormat) {
  // Integer samples are divided by half their range: 0x4000 / 32768 = 0.5 and 0x8000 is -1. 8-bit
  // samples are unsigned around 128, so 192 gives (192 - 128) / 128 = 0.5. In the last case a
  // stereo 16-bit frame takes 4 bytes, so the fifth byte is dropped.
  const WavCase cases[] = {
      {"pcm16 mono", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + Chunk("data", Bytes({0, 0, 0, 0x40, 0, 0x80}))), 22050, 1,
       {0.f, 0.5f, -1.f}},
      {"pcm8", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + Chunk("data", Bytes({128, 192, 0}))), 8000, 1, {0.f, 0.5f, -1.f}},
      {"pcm24", Riff(Chunk("fmt ", Fmt(1, 1, 48000, 24)) + Chunk("data", Bytes({0, 0, 0x40, 0, 0, 0x80}))), 48000, 1,
       {0.5f, -1.f}},
      {"float stereo", Riff(Chunk("fmt ", Fmt(3, 2, 44100, 32)) + Chunk("data", Floats({0.25f, -0.75f}))), 44100, 2,
       {0.25f, -0.75f}},
      {"extensible pcm16", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16, true)) + Chunk("data", Bytes({0, 0x40, 0, 0xC0}))),
       44100, 2, {0.5f, -0.5f}},
      {"odd chunk before fmt, partial frame dropped",
       Riff(Chunk("LIST", "abc") + Chunk("fmt ", Fmt(1, 2, 11025, 16)) + Chunk("data", Bytes({0, 0x40, 0, 0x40, 1}))), 11025,
       2, {0.5f, 0.5f}},
  };
  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.name);
    Resources::UnloadAll();
    Write("Sound/Clip.wav", c.file);
    auto clip = Resources::Load<AudioClip>("Sound/Clip");
    ASSERT_TRUE(clip) << Resources::LastError();
    EXPECT_EQ(clip->SampleRate(), c.rate);
    EXPECT_EQ(clip->Channels(), c.channels);
    // All expected samples are exact in binary, so they are compared without a tolerance.
    EXPECT_EQ(clip->Samples(), c.samples);
    EXPECT_EQ(clip->Frames(), c.samples.size() / static_cast<std::size_t>(c.channels));
  }
}

TEST_F(AssetTest, UnplayableWavIsALoadError) {
  const std::string data = Chunk("data", Bytes({0, 0}));
  // Each file breaks one rule and keeps the rest valid. The last one cuts the fmt chunk to its
  // 8-byte header and 8 of its 16 body bytes, while its size field still says 16.
  const std::pair<std::string, const char*> cases[] = {
      {"RIFX....WAVE", "not a RIFF/WAVE file"},
      {Riff(data), "no fmt chunk"},
      {Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16))), "no data chunk"},
      {Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4)) + data), "unsupported sample format 2"},
      {Riff(Chunk("fmt ", Fmt(1, 1, 8000, 12)) + data), "unsupported sample size 12 bits"},
      {Riff(Chunk("fmt ", Fmt(1, 0, 8000, 16)) + data), "unsupported channel count 0"},
      {Riff(Chunk("fmt ", Fmt(1, 1, 0, 16)) + data), "unsupported sample rate 0"},
      {Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)).substr(0, 16)), "fmt chunk too short"},
  };
  for (auto& [file, expected] : cases) {
    SCOPED_TRACE(expected);
    Resources::UnloadAll();
    Write("Sound/Bad.wav", file);
    EXPECT_EQ(Resources::Load<AudioClip>("Sound/Bad"), nullptr);
    EXPECT_EQ(Resources::LastError(), std::string("Sound/Bad.wav: ") + expected);
  }
}

TEST_F(AssetTest, EveryTruncationOfAWavLoadsOrFailsCleanly) {
  // An odd chunk, the extensible fmt and 24-bit stereo data put as many boundaries as possible in
  // the way of the cut. The 12 data bytes are 2 frames of 6 bytes, hence at most 4 samples.
  const std::string full = Riff(Chunk("LIST", "abc") + Chunk("fmt ", Fmt(1, 2, 8000, 24, true)) +
                                Chunk("data", Bytes({0, 0, 0x40, 0, 0, 0xC0, 1, 2, 3, 4, 5, 6})));
  for (std::size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE(n);
    std::vector<std::uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    try {
      // Called directly on the bytes, so no file is written and no cache cleared for each length.
      // A cut may still give a shorter clip; any exception other than LoadError fails the test.
      auto clip = ReadWav(bytes, "Sound/Cut", "Sound/Cut.wav");
      EXPECT_EQ(clip->Samples().size() % 2, 0u) << "whole frames only";
      EXPECT_LE(clip->Samples().size(), 4u);
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Sound/Cut.wav: ", 0), 0u) << e.what();
    }
  }
}

// ---- background loads ------------------------------------------------------------------

// Frames are stepped until `done` holds (the file is read on a real thread): sftest::StepUntil.
using sftest::StepUntil;

// Adds nothing to Component; it only gives the routine an owner to be started on.
class Loader : public Component {};

// What the awaiting routine saw. (Routine state goes in as parameters: a lambda's captures
// would not outlive its first suspension.)
struct AwaitResult {
  std::shared_ptr<TextAsset> got;
  bool finished = false;
  // A default id matches no running thread, so the later comparison fails if the callback never
  // ran.
  std::thread::id completedOn;
};

// The result must outlive the routine, which keeps only the pointer and writes through it after
// resuming.
Routine AwaitText(AwaitResult* out) {
  auto request = Resources::LoadAsync<TextAsset>("Text/hello");
  // Registered before the await, so it records the thread on which the load completes.
  request.OnCompleted([out](std::shared_ptr<TextAsset>) { out->completedOn = std::this_thread::get_id(); });
  out->got = co_await request;
  out->finished = true;
}

TEST_F(AssetTest, LoadAsyncIsAwaitedByARoutineAndCompletesOnTheMainThread) {
  auto& owner = scene.CreateNode("Loader").AddComponent<Loader>();
  AwaitResult result;
  owner.StartRoutine(AwaitText(&result));
  EXPECT_FALSE(result.finished) << "a file read is never complete before the next frame";
  ASSERT_TRUE(StepUntil(app, [&] { return result.finished; }));
  auto got = result.got;
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Text(), "hello\nworld");
  EXPECT_EQ(result.completedOn, std::this_thread::get_id());
  EXPECT_EQ(Resources::PendingCount(), 0u);
  // The same pointer, not just the same text, so the background load and the direct one share one
  // cache entry.
  EXPECT_EQ(Resources::Load<TextAsset>("Text/hello"), got) << "the background load warmed the cache";

  auto again = Resources::LoadAsync<TextAsset>("Text/hello");
  EXPECT_TRUE(again.IsDone()) << "cached: done at once";
  EXPECT_EQ(again.Get(), got);
}

TEST_F(AssetTest, LoadAsyncOfMissingOrBadAssetCompletesWithNone) {
  // With no file there is nothing to read, so the request is done at once with null.
  auto missing = Resources::LoadAsync<AudioClip>("Sound/Nothing");
  EXPECT_TRUE(missing.IsDone());
  EXPECT_EQ(missing.Get(), nullptr);

  Write("Sound/Bad.wav", "not a wav");
  auto bad = Resources::LoadAsync<AudioClip>("Sound/Bad");
  bool called = false;
  bad.OnCompleted([&](std::shared_ptr<AudioClip> clip) {
    called = true;
    EXPECT_EQ(clip, nullptr);
  });
  ASSERT_TRUE(StepUntil(app, [&] { return bad.IsDone(); }));
  // The callback has to have run by the time the request reports done, and it runs for a failed
  // load too, with null.
  EXPECT_TRUE(called);
  EXPECT_EQ(bad.Error(), "Sound/Bad.wav: not a RIFF/WAVE file");
  EXPECT_TRUE(logs.Has(log::Level::Error, "Asset load error: Sound/Bad.wav: not a RIFF/WAVE file"));
}

TEST_F(AssetTest, BackgroundPrefabLoadsAreCheckedLikeSynchronousOnes) {
  // Both requests are started before the first step, so they are pending together and neither may
  // disturb the other.
  auto good = Resources::LoadAsync<Prefab>("Nested/Shelf");
  auto bad = Resources::LoadAsync<Prefab>("Cycle/A");
  ASSERT_TRUE(StepUntil(app, [&] { return good.IsDone() && bad.IsDone(); }));
  ASSERT_TRUE(good.Get());
  EXPECT_NE(Instantiate(good.Get()), nullptr);
  EXPECT_EQ(bad.Get(), nullptr);
  // The cycle shows only when the prefab's references are followed, so the background path must
  // make that check too and not just parse the file.
  EXPECT_NE(bad.Error().find("prefab cycle"), std::string::npos) << bad.Error();
}

}  // namespace
