// Fixture pictures for the effects suites: catalogue records pointed at
// generated pixels, a fixture ColourTable, and a per-pixel reference blitter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/image.h"

// Owns the pixel blocks it hands to catalogue records. On construction the
// FrameBuffer trio exists (allocated once per process) and is zeroed,
// target_frame points at the main frame, every catalogue record is empty and
// colour_table holds fixture_colour(). The destructor empties the records
// and the table again.
class FixtureImages {
 public:
  FixtureImages();
  ~FixtureImages();
  FixtureImages(const FixtureImages&) = delete;
  FixtureImages& operator=(const FixtureImages&) = delete;

  void load(ImageRecord& record, int width, int height, const std::function<uint8_t(int x, int y)>& f);
  // A picture with value (x + 37 * y + seed) mod 256: any shift of the source
  // rectangle by a few pixels shows as different values.
  void load_pattern(ImageRecord& record, int width, int height, uint8_t seed);
  void load_flat(ImageRecord& record, int width, int height, uint8_t value);
  // All 41 catalogue records at the sizes of the default data, each with its
  // own pattern seed; the WaveImage (img_mapper) holds byte i = i mod 256, the
  // MaskImage (img_mixer) (3x + 7y + 11) mod 256.
  void load_catalogue();

 private:
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  std::unique_ptr<uint8_t[]> colour_;
};

// The fixture ColourTable entry for row level, column value.
uint8_t fixture_colour(int level, int value);

// Every catalogue record, in catalogue order.
std::vector<ImageRecord*> catalogue_records();

// Reference blit, pixel by pixel: for every pixel of the w x h rectangle
// (-1 = the image's size) whose picture position and image position both lie
// inside, apply the mode. Written without the blitter's clipping steps, as an
// independent statement of where each source pixel lands.
void reference_blit(uint8_t* frame, int x, int y, int w, int h, const ImageRecord& image, int src_x,
                    int src_y, uint8_t mode);

// One row of a layer effect's table with its arguments evaluated at a
// chosen time; only_with is the flag the row needs (0: always drawn).
struct ExpectedRow {
  int number;
  ImageRecord* image;
  uint8_t mode;
  int x, y, w, h, src_x, src_y;
  int32_t only_with;
};

// Layer effect number effect at time T, every row worked out by hand from
// the effect's table.
struct EffectAtTime {
  int effect;
  int32_t T;
  std::vector<ExpectedRow> rows;
};

// The evaluated table of each of the seven effects (index = effect number).
const EffectAtTime& effect_at_time(int effect);

// Paints the rows of e that flags allows over frame with reference_blit.
void expected_layer(uint8_t* frame, const EffectAtTime& e, int32_t flags);

// Number of pixels where a and b differ; on a difference, a message naming
// the first such pixel goes to *first (when given).
int frame_differences(const uint8_t* actual, const uint8_t* expected, std::string* first = nullptr);
