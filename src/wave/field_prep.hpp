#pragma once
// The final wave fields of a pass, formed at the start of its write step.
namespace qel {

struct wave_model;

// wave_height, wave_period and wave_dir (degrees) of the computational grid
// from the forward field and the backward-reflected field (one pass) or the
// first pass kept for the second (its cell (i, j) lies at (ni + 1 - i,
// nj + 1 - j)); block cells of column 1 without waves; columns before the
// first one whose depth varies along j copied from their middle row when
// nothing breaks the alongshore uniformity (no current, no wind direction,
// no backward reflection, block cells or structure features).
void wave_prepare_fields(wave_model& wm);
// Its two parts: the combination and the block cells, then the copy over
// the uniform columns (the points of "wave.pts" are written between them).
void wave_combine_fields(wave_model& wm);
void wave_uniform_columns(wave_model& wm);

}  // namespace qel
