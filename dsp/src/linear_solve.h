#pragma once
// Dense linear solve for the small design systems of the equiripple window.

#include <vector>

namespace dsp::detail {

// Solves matrix · x = rhs (matrix row-major, size rhs.size() squared) by Gaussian elimination
// with partial pivoting on row-equilibrated rows. Throws std::runtime_error "Singular matrix"
// when a pivot vanishes at rounding level.
std::vector<double> solve_dense(std::vector<std::vector<double>> matrix, std::vector<double> rhs);

}  // namespace dsp::detail
