/*
 * Square matrix of doubles kept flat in a std::array, with identity construction, matrix product
 * and matrix-vector product, all by plain loops over the row-major index.
 */
#pragma once
#include <array>

/// N × N doubles in row-major order: element (r, c) at r·N + c. A new matrix is all zeros.
template <int N>
class LxMatrix
{
public:
    static constexpr int Size = N;

    LxMatrix() { m_data.fill(0.0); }

    void SetIdentity()
    {
        // Zeroing first lets SetIdentity reset a matrix already in use; otherwise its old
        // off-diagonal values would stay.
        m_data.fill(0.0);
        for (int i = 0; i < N; ++i)
            m_data[i * N + i] = 1.0;
    }
    static LxMatrix Identity()
    {
        LxMatrix m;
        m.SetIdentity();
        return m;
    }

    // No bounds check: r and c must lie in 0..N-1; for N = 4, (1, 2) is element 1·4 + 2 = 6.
    double& operator()(int r, int c) { return m_data[r * N + c]; }
    double operator()(int r, int c) const { return m_data[r * N + c]; }
    double* GetData() { return m_data.data(); }
    const double* GetData() const { return m_data.data(); }

    LxMatrix operator*(const LxMatrix& b) const
    {
        LxMatrix out;
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
            {
                // Row r of this times column c of b; for N = 2, [[1,2],[3,4]] × identity gives
                // (0,1) = 1·0 + 2·1 = 2.
                double sum = 0.0;
                for (int k = 0; k < N; ++k)
                    sum += (*this)(r, k) * b(k, c);
                out(r, c) = sum;
            }
        return out;
    }

    /// M × v for a column vector of N values.
    std::array<double, N> Multiply(const std::array<double, N>& v) const
    {
        std::array<double, N> out{};
        for (int r = 0; r < N; ++r)
        {
            double sum = 0.0;
            for (int c = 0; c < N; ++c)
                sum += (*this)(r, c) * v[c];
            out[r] = sum;
        }
        return out;
    }

    // Exact element-wise comparison without tolerance, so products that differ only by rounding
    // compare unequal.
    bool operator==(const LxMatrix& o) const { return m_data == o.m_data; }

private:
    std::array<double, N * N> m_data;
};
