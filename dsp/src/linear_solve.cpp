#include "linear_solve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace dsp::detail {

namespace {

// Rows of the design systems differ by many orders of magnitude (sums of n^(2r)); scaling each
// row to a largest entry of 1 lets the pivot choice and the singularity test compare like with like.
void equilibrate(std::vector<std::vector<double>>& matrix, std::vector<double>& rhs) {
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        double largest = 0.0;
        for (double v : matrix[i]) largest = std::max(largest, std::fabs(v));
        if (largest == 0.0 || !std::isfinite(largest)) continue;
        for (double& v : matrix[i]) v /= largest;
        rhs[i] /= largest;
    }
}

}  // namespace

std::vector<double> solve_dense(std::vector<std::vector<double>> matrix, std::vector<double> rhs) {
    const std::size_t size = rhs.size();
    equilibrate(matrix, rhs);
    const double tiny = 16.0 * static_cast<double>(size) * std::numeric_limits<double>::epsilon();
    for (std::size_t col = 0; col < size; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < size; ++row) {
            if (std::fabs(matrix[row][col]) > std::fabs(matrix[pivot][col])) pivot = row;
        }
        // Also catches not-a-number entries, which compare false.
        if (!(std::fabs(matrix[pivot][col]) > tiny)) throw std::runtime_error("Singular matrix");
        std::swap(matrix[pivot], matrix[col]);
        std::swap(rhs[pivot], rhs[col]);
        for (std::size_t row = col + 1; row < size; ++row) {
            const double factor = matrix[row][col] / matrix[col][col];
            for (std::size_t k = col; k < size; ++k) matrix[row][k] -= factor * matrix[col][k];
            rhs[row] -= factor * rhs[col];
        }
    }
    std::vector<double> x(size);
    for (std::size_t i = size; i-- > 0;) {
        double sum = rhs[i];
        for (std::size_t k = i + 1; k < size; ++k) sum -= matrix[i][k] * x[k];
        x[i] = sum / matrix[i][i];
    }
    return x;
}

}  // namespace dsp::detail
