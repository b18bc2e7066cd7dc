// SSE2 double precision: arithmetic, minimum and maximum, compares, in the
// host's IEEE double arithmetic rounding to nearest.

#include "cpu386/ia32/instructions/mmx/simd.h"
#include "cpu386/ia32/instructions/mmx/simd_handlers.h"

namespace {

// Packed forms read 16 bytes and scalar forms 8, in quadword accesses, so that each double is
// fetched whole.
template <typename F> inline void pd(F f) { xmm_op<SET_SSE2, 16, ACC_Q>(f); }
template <typename F> inline void sd(F f) { xmm_op<SET_SSE2, 8, ACC_Q>(f); }

// Takes the lane pair that lanes and lane0 pass, but uses only the source value.
inline constexpr auto op_sqrt = [](double, double b) { return std::sqrt(b); };

}  // namespace

// In each pair below, the PD form computes both lanes and the SD form only lane 0, leaving the
// high double of the destination as it was.
void SSE2_ADDPD() { pd(lanes<double>(op_add)); }
void SSE2_ADDSD() { sd(lane0<double>(op_add)); }
void SSE2_SUBPD() { pd(lanes<double>(op_sub)); }
void SSE2_SUBSD() { sd(lane0<double>(op_sub)); }
void SSE2_MULPD() { pd(lanes<double>(op_mul)); }
void SSE2_MULSD() { sd(lane0<double>(op_mul)); }
void SSE2_DIVPD() { pd(lanes<double>(op_div)); }
void SSE2_DIVSD() { sd(lane0<double>(op_div)); }
void SSE2_SQRTPD() { pd(lanes<double>(op_sqrt)); }
void SSE2_SQRTSD() { sd(lane0<double>(op_sqrt)); }
void SSE2_MINPD() { pd(lanes<double>(op_fmin)); }
void SSE2_MINSD() { sd(lane0<double>(op_fmin)); }
void SSE2_MAXPD() { pd(lanes<double>(op_fmax)); }
void SSE2_MAXSD() { sd(lane0<double>(op_fmax)); }

// The mask type must be as wide as the lane: a true compare fills all 64 bits of a double's lane.
void SSE2_CMPPD() { xmm_op_imm<SET_SSE2, 16, ACC_Q>(fp_compare<double, UINT64, 2>); }
void SSE2_CMPSD() { xmm_op_imm<SET_SSE2, 8, ACC_Q>(fp_compare<double, UINT64, 1>); }

void SSE2_COMISD() { sd([](XMM_REG &d, const XMM_REG &s) { fp_comi(d.d[0], s.d[0]); }); }
// Shares the COMISD handler, so a NaN operand is treated alike in both.
void SSE2_UCOMISD() { SSE2_COMISD(); }

// The bitwise forms are the single-precision handlers, with the SSE gate.
void SSE2_ANDPD() { SSE_ANDPS(); }
void SSE2_ANDNPD() { SSE_ANDNPS(); }
void SSE2_ORPD() { SSE_ORPS(); }
void SSE2_XORPD() { SSE_XORPS(); }
