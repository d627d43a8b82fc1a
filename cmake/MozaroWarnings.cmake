# Our own targets build with warnings as errors. The codecs' results are defined
# bit for bit by their float/double rounding points, so no target may let the
# compiler contract a*b+c into a fused multiply-add or reassociate sums.
function(mozaro_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -ffp-contract=off -fno-fast-math)
endfunction()
