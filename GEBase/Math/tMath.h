#pragma once
// Small fixed-size vectors and matrices for float and Fixed.
//
// Layouts: a vector is its N components x, y, z, w and nothing else; a matrix
// is R x C elements row by row (element (r, c) at index r * C + c). Products
// follow out(r, c) = sum over k of a(r, k) * b(k, c): a point is a row vector
// multiplied on the left and a 4 x 4 translation lives in elements 12..14.
// Handed to OpenGL ES unchanged (column-major there), a * b means "a, then b".
//
// Fixed sums of products (dot products, determinants, matrix elements) add
// the exact 64-bit products and round once at the end.
#include "GEBase/Math/BaseDataType.h"
#include "GEBase/Math/FloatHack.h"

#include <cmath>
#include <cstdint>

namespace tMath {

// ---------------------------------------------------------------------------
// Vectors

template <typename T, int N>
struct tVector {
  T m[N];
  T& operator[](int i) { return m[i]; }
  const T& operator[](int i) const { return m[i]; }
  T* data() { return m; }
  const T* data() const { return m; }
};

template <typename T>
struct tVector<T, 2> {
  T x, y;
  T& operator[](int i) { return i == 0 ? x : y; }
  const T& operator[](int i) const { return i == 0 ? x : y; }
  T* data() { return &x; }
  const T* data() const { return &x; }
};

template <typename T>
struct tVector<T, 3> {
  T x, y, z;
  T& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  T* data() { return &x; }
  const T* data() const { return &x; }
};

template <typename T>
struct tVector<T, 4> {
  T x, y, z, w;
  T& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  T* data() { return &x; }
  const T* data() const { return &x; }
};

static_assert(sizeof(tVector<float, 3>) == 3 * sizeof(float), "components only");
static_assert(sizeof(tVector<Fixed, 4>) == 4 * sizeof(Fixed), "components only");

template <typename T>
using tQuaternion = tVector<T, 4>;  // x, y, z, w

template <typename T, int N>
tVector<T, N> operator+(const tVector<T, N>& a, const tVector<T, N>& b) {
  tVector<T, N> r;
  for (int i = 0; i < N; ++i) r[i] = a[i] + b[i];
  return r;
}
template <typename T, int N>
tVector<T, N> operator-(const tVector<T, N>& a, const tVector<T, N>& b) {
  tVector<T, N> r;
  for (int i = 0; i < N; ++i) r[i] = a[i] - b[i];
  return r;
}
template <typename T, int N>
tVector<T, N> operator-(const tVector<T, N>& a) {
  tVector<T, N> r;
  for (int i = 0; i < N; ++i) r[i] = -a[i];
  return r;
}
template <typename T, int N>
tVector<T, N> operator*(const tVector<T, N>& a, T s) {
  tVector<T, N> r;
  for (int i = 0; i < N; ++i) r[i] = a[i] * s;
  return r;
}
template <typename T, int N>
tVector<T, N> operator*(T s, const tVector<T, N>& a) {
  return a * s;
}
template <typename T, int N>
tVector<T, N> operator/(const tVector<T, N>& a, T s) {
  tVector<T, N> r;
  for (int i = 0; i < N; ++i) r[i] = a[i] / s;
  return r;
}
template <typename T, int N>
tVector<T, N>& operator+=(tVector<T, N>& a, const tVector<T, N>& b) {
  return a = a + b;
}
template <typename T, int N>
tVector<T, N>& operator-=(tVector<T, N>& a, const tVector<T, N>& b) {
  return a = a - b;
}
template <typename T, int N>
tVector<T, N>& operator*=(tVector<T, N>& a, T s) {
  return a = a * s;
}
template <typename T, int N>
bool operator==(const tVector<T, N>& a, const tVector<T, N>& b) {
  for (int i = 0; i < N; ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}
template <typename T, int N>
bool operator!=(const tVector<T, N>& a, const tVector<T, N>& b) {
  return !(a == b);
}

// ---------------------------------------------------------------------------
// Matrices

template <typename T, int R, int C>
struct tMatrix {
  T m[R][C];
  T& operator()(int r, int c) { return m[r][c]; }
  const T& operator()(int r, int c) const { return m[r][c]; }
  // Element by row-major index.
  T& operator[](int i) { return m[i / C][i % C]; }
  const T& operator[](int i) const { return m[i / C][i % C]; }
  T* data() { return &m[0][0]; }
  const T* data() const { return &m[0][0]; }
};

static_assert(sizeof(tMatrix<float, 4, 4>) == 16 * sizeof(float), "elements only");

template <typename T, int R, int C>
bool operator==(const tMatrix<T, R, C>& a, const tMatrix<T, R, C>& b) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c)
      if (!(a.m[r][c] == b.m[r][c])) return false;
  return true;
}
template <typename T, int R, int C>
bool operator!=(const tMatrix<T, R, C>& a, const tMatrix<T, R, C>& b) {
  return !(a == b);
}

// ---------------------------------------------------------------------------
// Constants

template <typename T>
struct tVector2Const {
  static constexpr tVector<T, 2> Zero = {ttyper<T>::Zero, ttyper<T>::Zero};
  static constexpr tVector<T, 2> One = {ttyper<T>::One, ttyper<T>::One};
};
template <typename T>
struct tVector4Const {
  static constexpr tVector<T, 4> Zero = {ttyper<T>::Zero, ttyper<T>::Zero, ttyper<T>::Zero, ttyper<T>::Zero};
  static constexpr tVector<T, 4> One = {ttyper<T>::One, ttyper<T>::One, ttyper<T>::One, ttyper<T>::One};
};
template <typename T>
struct tMatrix4Const {
  static constexpr T O = ttyper<T>::Zero;
  static constexpr T I = ttyper<T>::One;
  static constexpr tMatrix<T, 4, 4> Identity = {I, O, O, O, O, I, O, O, O, O, I, O, O, O, O, I};
};
// 3 rows by 4 columns: 1 at (0,0), (1,1), (2,2).
template <typename T>
struct tMatrix34Const {
  static constexpr T O = ttyper<T>::Zero;
  static constexpr T I = ttyper<T>::One;
  static constexpr tMatrix<T, 3, 4> Identity = {I, O, O, O, O, I, O, O, O, O, I, O};
};
template <typename T>
struct tQuaternionConst {
  static constexpr tQuaternion<T> identity = {ttyper<T>::Zero, ttyper<T>::Zero, ttyper<T>::Zero, ttyper<T>::One};
  static constexpr T unitEpsilon = ttyper<T>::Epsilon;
};

// ---------------------------------------------------------------------------
// Scalar helpers shared by float and Fixed

inline float tToFloat(float f) { return f; }
inline float tToFloat(Fixed f) { return f.toFloat(); }

template <typename T>
T tFromFloat(float f);
template <>
inline float tFromFloat<float>(float f) {
  return f;
}
template <>
inline Fixed tFromFloat<Fixed>(float f) {
  return Fixed::fromFloat(f);
}

// |a| < b, on the bit patterns for float.
inline bool tAbsLessThan(float a, float b) { return FloatHack::LessThan(FloatHack::FastAbs(a), b); }
inline bool tAbsLessThan(Fixed a, Fixed b) {
  std::int64_t v = a.raw;
  return (v < 0 ? -v : v) < b.raw;
}

// Value that replaces a determinant too close to zero before its reciprocal
// is taken, so a singular matrix gives large finite elements.
template <typename T>
struct tSingularDeterminant;
template <>
struct tSingularDeterminant<float> {
  static constexpr float value = 1e-4f;
};
template <>
struct tSingularDeterminant<Fixed> {
  static constexpr Fixed value = ttyper<Fixed>::_0_0_0_1;
};

// Sum of products a0*b0 + a1*b1 ...: left to right in the element type for
// float, exact in 64 bits with one final rounding for Fixed.
template <typename T>
class tProductSum {
public:
  tProductSum(T a, T b) : mSum(a * b) {}
  tProductSum& add(T a, T b) {
    mSum = mSum + a * b;
    return *this;
  }
  tProductSum& sub(T a, T b) {
    mSum = mSum - a * b;
    return *this;
  }
  T value() const { return mSum; }

private:
  T mSum;
};

template <>
class tProductSum<Fixed> {
public:
  tProductSum(Fixed a, Fixed b) : mSum(product(a, b)) {}
  tProductSum& add(Fixed a, Fixed b) {
    mSum += product(a, b);
    return *this;
  }
  tProductSum& sub(Fixed a, Fixed b) {
    mSum -= product(a, b);
    return *this;
  }
  // Wrapping 64-bit sum, shifted arithmetically, low 32 bits kept.
  Fixed value() const {
    return Fixed{(std::int32_t)(std::uint32_t)((std::int64_t)mSum >> Fixed::kFractionBits)};
  }

private:
  static std::uint64_t product(Fixed a, Fixed b) { return (std::uint64_t)((std::int64_t)a.raw * b.raw); }
  std::uint64_t mSum;
};

// ---------------------------------------------------------------------------
// Vector functions

template <typename T, int N>
T tVectorDot(const tVector<T, N>& a, const tVector<T, N>& b) {
  tProductSum<T> s(a[0], b[0]);
  for (int i = 1; i < N; ++i) s.add(a[i], b[i]);
  return s.value();
}

template <typename T>
tVector<T, 3> tVectorCross(const tVector<T, 3>& a, const tVector<T, 3>& b) {
  return {tProductSum<T>(a.y, b.z).sub(a.z, b.y).value(), tProductSum<T>(a.z, b.x).sub(a.x, b.z).value(),
          tProductSum<T>(a.x, b.y).sub(a.y, b.x).value()};
}
// Cross product of the x, y, z parts; w is One.
template <typename T>
tVector<T, 4> tVectorCross(const tVector<T, 4>& a, const tVector<T, 4>& b) {
  tVector<T, 3> c = tVectorCross(tVector<T, 3>{a.x, a.y, a.z}, tVector<T, 3>{b.x, b.y, b.z});
  return {c.x, c.y, c.z, ttyper<T>::One};
}

// Square root taken in double precision of the float sum of squares.
template <typename T, int N>
float tVectorLength(const tVector<T, N>& v) {
  float s = 0.0f;
  for (int i = 0; i < N; ++i) s += tToFloat(v[i]) * tToFloat(v[i]);
  return (float)std::sqrt((double)s);
}

// v / |v| through float with a double-precision square root. The zero vector
// has no direction and comes back as the zero vector.
template <typename T, int N>
tVector<T, N> tVectorNormalize(const tVector<T, N>& v) {
  float length = tVectorLength(v);
  tVector<T, N> r;
  if (length == 0.0f) {
    for (int i = 0; i < N; ++i) r[i] = ttyper<T>::Zero;
    return r;
  }
  float inv = ttyper<float>::One / length;
  for (int i = 0; i < N; ++i) r[i] = tFromFloat<T>(inv * tToFloat(v[i]));
  return r;
}
// The Fixed 2D form uses the fast inverse square root (one Newton step, so
// about 0.17 % short of unit length); the zero vector gives (0, 0).
template <>
tVector<Fixed, 2> tVectorNormalize<Fixed, 2>(const tVector<Fixed, 2>& v);

template <typename T, int N>
tVector<T, N>& tVectorNormalize(tVector<T, N>& out, const tVector<T, N>& v) {
  out = tVectorNormalize(v);
  return out;
}

// ---------------------------------------------------------------------------
// Determinants and inverses

template <typename T>
T tDet2x2(T a, T b, T c, T d) {
  return tProductSum<T>(a, d).sub(b, c).value();
}

// Rows (a1 a2 a3), (b1 b2 b3), (c1 c2 c3), expanded along the first column;
// each 2 x 2 minor is rounded first, the three products once.
template <typename T>
T tDet3x3(T a1, T a2, T a3, T b1, T b2, T b3, T c1, T c2, T c3) {
  return tProductSum<T>(a1, tDet2x2(b2, b3, c2, c3))
      .sub(b1, tDet2x2(a2, a3, c2, c3))
      .add(c1, tDet2x2(a2, a3, b2, b3))
      .value();
}

namespace detail {
template <typename T>
T reciprocalOfDeterminant(T det) {
  if (tAbsLessThan(det, ttyper<T>::Epsilon)) det = tSingularDeterminant<T>::value;
  return ttyper<T>::One / det;
}
}  // namespace detail

// Adjugate times the reciprocal of the determinant (a determinant within
// Epsilon of zero is replaced first, see tSingularDeterminant).
template <typename T>
tMatrix<T, 3, 3> tMatrixInvert(const tMatrix<T, 3, 3>& a) {
  tMatrix<T, 3, 3> cof;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      int r0 = r == 0 ? 1 : 0, r1 = r == 2 ? 1 : 2;
      int c0 = c == 0 ? 1 : 0, c1 = c == 2 ? 1 : 2;
      T minor = tDet2x2(a.m[r0][c0], a.m[r0][c1], a.m[r1][c0], a.m[r1][c1]);
      cof.m[r][c] = ((r + c) & 1) ? -minor : minor;
    }
  }
  T det = tProductSum<T>(a.m[0][0], cof.m[0][0]).add(a.m[1][0], cof.m[1][0]).add(a.m[2][0], cof.m[2][0]).value();
  T inv = detail::reciprocalOfDeterminant(det);
  tMatrix<T, 3, 3> out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[r][c] = cof.m[c][r] * inv;
  return out;
}

// A pure translation (rows 0..2 those of the 3 x 4 identity, element 15 one)
// is inverted by negating elements 12..14; anything else goes through the
// adjugate as in the 3 x 3 form.
template <typename T>
tMatrix<T, 4, 4> tMatrixInvert(const tMatrix<T, 4, 4>& a) {
  bool translation = tAbsLessThan(a[15] - ttyper<T>::_1_0, ttyper<T>::Epsilon);
  for (int i = 0; translation && i < 12; ++i)
    translation = tAbsLessThan(a[i] - tMatrix34Const<T>::Identity[i], ttyper<T>::Epsilon);
  if (translation) {
    tMatrix<T, 4, 4> out = a;
    out[12] = -a[12];
    out[13] = -a[13];
    out[14] = -a[14];
    return out;
  }
  tMatrix<T, 4, 4> cof;
  for (int r = 0; r < 4; ++r) {
    int rows[3];
    for (int i = 0, k = 0; i < 4; ++i)
      if (i != r) rows[k++] = i;
    for (int c = 0; c < 4; ++c) {
      int cols[3];
      for (int i = 0, k = 0; i < 4; ++i)
        if (i != c) cols[k++] = i;
      const T(&x)[4] = a.m[rows[0]];
      const T(&y)[4] = a.m[rows[1]];
      const T(&z)[4] = a.m[rows[2]];
      T minor = tDet3x3(x[cols[0]], x[cols[1]], x[cols[2]], y[cols[0]], y[cols[1]], y[cols[2]], z[cols[0]],
                        z[cols[1]], z[cols[2]]);
      cof.m[r][c] = ((r + c) & 1) ? -minor : minor;
    }
  }
  T det = tProductSum<T>(a[0], cof[0]).add(a[4], cof[4]).add(a[8], cof[8]).add(a[12], cof[12]).value();
  T inv = detail::reciprocalOfDeterminant(det);
  tMatrix<T, 4, 4> out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = cof.m[c][r] * inv;
  return out;
}

// ---------------------------------------------------------------------------
// Products

// out = a * b; out may be a or b (the product is built in a temporary).
template <typename T, int AR, int AC, int BR, int BC>
tMatrix<T, AR, BC>& tMatrixMultiply(tMatrix<T, AR, BC>& out, const tMatrix<T, AR, AC>& a,
                                    const tMatrix<T, BR, BC>& b) {
  static_assert(AC == BR, "inner dimensions must agree");
  tMatrix<T, AR, BC> r;
  for (int i = 0; i < AR; ++i) {
    for (int j = 0; j < BC; ++j) {
      tProductSum<T> s(a.m[i][0], b.m[0][j]);
      for (int k = 1; k < AC; ++k) s.add(a.m[i][k], b.m[k][j]);
      r.m[i][j] = s.value();
    }
  }
  out = r;
  return out;
}
// The float 4 x 4 product goes through the matrix-product cache when that is
// enabled (Mat4x4MulCache.h).
template <>
tMatrix<float, 4, 4>& tMatrixMultiply<float, 4, 4, 4, 4>(tMatrix<float, 4, 4>& out, const tMatrix<float, 4, 4>& a,
                                                          const tMatrix<float, 4, 4>& b);

// Raw-array forms, never cached.
template <typename T>
void MatrixMultiply_4x4(T (*out)[4], const T (*a)[4], const T (*b)[4]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[i][j] = tProductSum<T>(a[i][0], b[0][j]).add(a[i][1], b[1][j]).add(a[i][2], b[2][j]).add(a[i][3], b[3][j]).value();
    }
  }
}
template <typename T>
tMatrix<T, 4, 4> FMatrixMultiply_4x4(const tMatrix<T, 4, 4>& a, const tMatrix<T, 4, 4>& b) {
  tMatrix<T, 4, 4> out;
  MatrixMultiply_4x4(out.m, a.m, b.m);
  return out;
}

// Affine product: the 3 x 3 parts multiplied, column 3 copied from a, row 3 =
// a's row 3 times b's 3 x 3 part (one rounding) plus b's row 3.
template <typename T>
void MatrixMultiply_4x4_43(T (*out)[4], const T (*a)[4], const T (*b)[4]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      T v = tProductSum<T>(a[i][0], b[0][j]).add(a[i][1], b[1][j]).add(a[i][2], b[2][j]).value();
      out[i][j] = i == 3 ? v + b[3][j] : v;
    }
    out[i][3] = a[i][3];
  }
}
template <typename T>
tMatrix<T, 4, 4> FMatrixMultiply_4x4_43(const tMatrix<T, 4, 4>& a, const tMatrix<T, 4, 4>& b) {
  tMatrix<T, 4, 4> out;
  MatrixMultiply_4x4_43(out.m, a.m, b.m);
  return out;
}

// Element-wise conversion between float and Fixed matrices.
template <typename To, typename From, int R, int C>
tMatrix<To, R, C> tMatrixConvert(const tMatrix<From, R, C>& a) {
  tMatrix<To, R, C> out;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) out.m[r][c] = tFromFloat<To>(tToFloat(a.m[r][c]));
  return out;
}

// ---------------------------------------------------------------------------
// Trigonometry: the platform math library each time (radians); Fixed goes
// through float and back with rounding half away from zero.

template <typename T>
T tSin(T a) {
  return tFromFloat<T>(std::sin(tToFloat(a)));
}
template <typename T>
T tCos(T a) {
  return tFromFloat<T>(std::cos(tToFloat(a)));
}
template <typename T>
T tTan(T a) {
  return tFromFloat<T>(std::tan(tToFloat(a)));
}
template <typename T>
T tCot(T a) {
  return tFromFloat<T>(1.0f / std::tan(tToFloat(a)));
}
template <typename T>
T tASin(T a) {
  return tFromFloat<T>((float)std::asin((double)tToFloat(a)));
}
template <typename T>
T tACos(T a) {
  return tFromFloat<T>((float)std::acos((double)tToFloat(a)));
}

// Start-up hooks kept for the frame's start-up order: no table is built (the
// functions above call the math library), both return 0.
int generateFixedTrigonometricFunctionTable();
int generateFloatTrigonometricFunctionTable();

}  // namespace tMath
