# The decoders of the reader library, with its private header for handing
# them input in small pieces.
target_link_libraries(DecompressionFuzzer PRIVATE yelmora-io)
