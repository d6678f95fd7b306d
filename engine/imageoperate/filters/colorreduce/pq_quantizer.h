// The top-down principal-axis quantiser: all samples start as one cluster;
// the cluster with the largest squared error is cut in two by a plane
// across the principal axis of its (red, green, blue, alpha) covariance, at
// the bucket of a 256-bucket projection that best separates it, until there
// are enough clusters or none can be cut. Samples of a cluster stay
// contiguous: each cut reorders them in place.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {

struct PqCluster {
    uint8_t color[4];  // red, green, blue, alpha
    int32_t first;     // inclusive sample range
    int32_t last;
    float error;
};

// samples: count x 4 bytes (red, green, blue, alpha), reordered in place;
// buckets: count scratch bytes. Returns the number of clusters made (at most
// maxClusters), their colours in clusters[0 ..).
int32_t QuantizeSamples(uint8_t* samples, uint8_t* buckets, int32_t count, PqCluster* clusters,
                        int32_t maxClusters);

}  // namespace qv::graphics::imageoperate
