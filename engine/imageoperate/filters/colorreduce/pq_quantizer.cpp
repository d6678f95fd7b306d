/*
 * Builds a palette by repeatedly cutting the sample cluster with the largest squared error in two.
 * QuantizeSamples runs the loop and SplitCluster makes one cut: the statistics give an axis, the
 * projection on it fills the histogram, the histogram gives the split, and the partition applies
 * that split to the samples. The histogram is shared by these steps and holds only the cluster
 * projected last, so both new colours must be computed before the next cut begins.
 */
#include "engine/imageoperate/filters/colorreduce/pq_quantizer.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace qv::graphics::imageoperate {
namespace {

// A larger cluster takes its statistics from a window of this many samples; all its samples are
// still projected and partitioned.
constexpr int32_t kWindowLimit = 100000000;

struct Statistics {
    int32_t minimum[4];
    int32_t maximum[4];
    float covariance[4][4];
};

// These totals let the split search and both cluster colours work from 256 entries without reading
// the samples again.
struct Bucket {
    double sums[4];
    double squares;
    int32_t count;
};

struct Quantizer {
    // The three pointers are borrowed from the caller of QuantizeSamples. buckets[i] belongs to
    // sample i, so the two must move together.
    uint8_t* samples;
    uint8_t* buckets;
    PqCluster* clusters;
    Bucket histogram[256];

    // The index is widened first because 4 * i would overflow int32_t from i = 536870912 on.
    const uint8_t* Sample(int32_t i) const { return samples + 4 * static_cast<size_t>(i); }

    bool ComputeClusterStatistics(int32_t first, int32_t count, Statistics* s) const {
        double sum[4] = {0, 0, 0, 0};
        double products[4][4] = {};
        for (int c = 0; c < 4; ++c) {
            s->minimum[c] = 255;
            s->maximum[c] = 0;
        }
        for (int32_t i = first; i < first + count; ++i) {
            const uint8_t* p = Sample(i);
            for (int c = 0; c < 4; ++c) {
                s->minimum[c] = p[c] < s->minimum[c] ? p[c] : s->minimum[c];
                s->maximum[c] = p[c] > s->maximum[c] ? p[c] : s->maximum[c];
                sum[c] += static_cast<float>(p[c]);
                for (int d = c; d < 4; ++d) products[c][d] += static_cast<double>(static_cast<float>(p[c])) * p[d];
            }
        }
        const float k = static_cast<float>(count);
        const float l = k * k;
        // Each entry is (n * sum(xy) - sum(x) * sum(y)) / n^2. Two samples with red 0 and 100 give
        // (2 * 10000 - 100 * 100) / 4 = 2500, the square of their deviation of 50.
        for (int c = 0; c < 4; ++c)
            for (int d = c; d < 4; ++d)
                s->covariance[c][d] = s->covariance[d][c] =
                    static_cast<float>((k * products[c][d] - sum[c] * sum[d]) / l);
        for (int c = 0; c < 4; ++c) {
            // Rounding can leave a slightly negative variance, or a residue on a constant channel.
            // Both are forced to zero so that a cluster of one colour has trace 0 and is not cut.
            if (s->covariance[c][c] < 0.0f) s->covariance[c][c] = 0.0f;
            if (s->minimum[c] == s->maximum[c])
                for (int d = 0; d < 4; ++d) s->covariance[c][d] = s->covariance[d][c] = 0.0f;
        }
        float trace = 0.0f;
        for (int c = 0; c < 4; ++c) trace += s->covariance[c][c];
        return trace > 0.0f;
    }

    // Power iteration: multiplying by the covariance 20 times turns the vector towards the
    // direction of greatest variance. It starts on the channel with the widest range and is
    // normalised each round to keep its length at 1. A zero product ends the loop with the axis
    // reached so far.
    static void ComputePrincipalAxis(const Statistics& s, float axis[4]) {
        int start = 0;
        for (int c = 1; c < 4; ++c)
            if (s.maximum[c] - s.minimum[c] > s.maximum[start] - s.minimum[start]) start = c;
        for (int c = 0; c < 4; ++c) axis[c] = c == start ? 1.0f : 0.0f;
        for (int i = 0; i < 20; ++i) {
            float next[4];
            float length = 0.0f;
            for (int r = 0; r < 4; ++r) {
                next[r] = 0.0f;
                for (int c = 0; c < 4; ++c) next[r] += s.covariance[r][c] * axis[c];
                length += next[r] * next[r];
            }
            if (!(length > 0.0f)) return;
            const float inv = 1.0f / std::sqrt(length);
            for (int c = 0; c < 4; ++c) axis[c] = next[c] * inv;
        }
    }

    bool ProjectToHistogram(float axis[4], const Statistics& s, int32_t first, int32_t count) {
        float lo = 0.0f, hi = 0.0f;
        for (int c = 0; c < 4; ++c) {
            // A negative axis component swaps the ends of a channel's range: 10 to 20 with
            // component -0.5 gives -5 and -10, so lo receives -10.
            const float a = s.minimum[c] * axis[c], b = s.maximum[c] * axis[c];
            lo += a < b ? a : b;
            hi += a < b ? b : a;
        }
        if (!(hi - lo > 0.0f)) return false;
        // Maps lo to bucket 0 and hi to bucket 255. With axis (1, 0, 0, 0) and red from 0 to 100
        // the scale is 2.55, and red 40 lands in bucket 102.
        const float scale = 255.0f / (hi - lo);
        const float offset = -lo * scale;
        for (int c = 0; c < 4; ++c) axis[c] *= scale;
        std::memset(histogram, 0, sizeof histogram);
        for (int32_t i = first; i < first + count; ++i) {
            const uint8_t* p = Sample(i);
            const float dot = axis[0] * p[0] + axis[1] * p[1] + axis[2] * p[2] + axis[3] * p[3];
            // Rounding can reach just past either end: keep the index in the table.
            int32_t t = static_cast<int32_t>(std::nearbyint(dot + offset));
            t = t < 0 ? 0 : (t > 255 ? 255 : t);
            buckets[i] = static_cast<uint8_t>(t);
            Bucket& b = histogram[t];
            ++b.count;
            float square = 0.0f;
            for (int c = 0; c < 4; ++c) {
                b.sums[c] += p[c];
                square += static_cast<float>(p[c] * p[c]);
            }
            b.squares += square;
        }
        return true;
    }

    // Maximises |left|^2 / nLeft + |right|^2 / nRight, which minimises the summed squared error
    // because the sum of squares is the same for every cut. Red 0 and 100 in buckets 0 and 255
    // score 10000 when cut after bucket 0, but 5000 when kept together, so the result is 1.
    // Buckets below the result form the lower part.
    int32_t FindBestSplit() const {
        double total[4] = {0, 0, 0, 0};
        int32_t totalCount = 0;
        for (const Bucket& b : histogram) {
            for (int c = 0; c < 4; ++c) total[c] += b.sums[c];
            totalCount += b.count;
        }
        double left[4] = {0, 0, 0, 0};
        int32_t leftCount = 0;
        float best = 0.0f;
        int32_t split = 0;
        for (int32_t i = 0; i < 256; ++i) {
            const Bucket& b = histogram[i];
            if (b.count == 0) continue;
            for (int c = 0; c < 4; ++c) left[c] += b.sums[c];
            leftCount += b.count;
            double l2 = 0.0, r2 = 0.0;
            for (int c = 0; c < 4; ++c) {
                l2 += left[c] * left[c];
                r2 += (total[c] - left[c]) * (total[c] - left[c]);
            }
            // The small constant keeps the right-hand term from dividing by zero at the last
            // filled bucket, where no samples remain on that side.
            const float score = static_cast<float>(l2 / (leftCount + 0.00001f) + r2 / ((totalCount - leftCount) + 0.00001f));
            if (score > best) {
                best = score;
                split = i + 1;
            }
        }
        return split;
    }

    // Moves samples whose bucket is below the split to the front, in no particular order, and
    // returns how many there are. Buckets 255, 0 with split 1 become 0, 255 and the result is 1.
    int32_t PartitionSamples(int32_t first, int32_t count, int32_t split) {
        int32_t i = first, j = first + count - 1;
        for (;;) {
            while (i <= j && buckets[i] < split) ++i;
            while (j >= i && buckets[j] >= split) --j;
            if (i >= j) break;
            uint8_t* a = samples + 4 * static_cast<size_t>(i);
            uint8_t* b = samples + 4 * static_cast<size_t>(j);
            for (int c = 0; c < 4; ++c) std::swap(a[c], b[c]);
            std::swap(buckets[i], buckets[j]);
            ++i;
            --j;
        }
        return i - first;
    }

    // Pulls near-extreme means to the exact ends, and alpha near the middle to 128: a mean of 253
    // becomes 255 and alpha 130 becomes 128, while red 130 stays.
    static uint8_t Snap(int32_t v, bool alpha) {
        if (v < 4) return 0;
        if (v >= 252) return 255;
        if (alpha && v >= 125 && v <= 131) return 128;
        return static_cast<uint8_t>(v);
    }

    void ComputeClusterColor(PqCluster& cluster, int32_t from, int32_t to) const {
        double sums[4] = {0, 0, 0, 0};
        double squares = 0.0;
        int32_t n = 0;
        for (int32_t i = from; i < to; ++i) {
            for (int c = 0; c < 4; ++c) sums[c] += histogram[i].sums[c];
            squares += histogram[i].squares;
            n += histogram[i].count;
        }
        if (n == 0) return;
        // The error is the total squared distance to the unrounded mean, not an average, so of two
        // equally spread clusters the one with more samples is cut first.
        cluster.error = static_cast<float>(
            squares - (sums[0] * sums[0] + sums[1] * sums[1] + sums[2] * sums[2] + sums[3] * sums[3]) / n);
        for (int c = 0; c < 4; ++c) {
            const int32_t mean = static_cast<int32_t>(std::nearbyint(static_cast<float>(sums[c] / n)));
            cluster.color[c] = Snap(mean, c == 3);
        }
    }

    // Cuts cluster k in two, the upper part becoming cluster m. A cut that
    // would leave one side empty is refused: the cluster cannot be divided.
    bool SplitCluster(int32_t k, int32_t m) {
        PqCluster& cluster = clusters[k];
        const int32_t first = cluster.first, last = cluster.last;
        const int32_t count = last - first + 1;
        const bool windowed = count > kWindowLimit;
        // With 130000000 samples the window starts 10000000 after the first one, leaving a third
        // of the excess before it and two thirds behind.
        const int32_t windowFirst = windowed ? first + (count - kWindowLimit) / 3 : first;
        Statistics s;
        clusters[m].first = clusters[m].last = 0;
        if (!ComputeClusterStatistics(windowFirst, windowed ? kWindowLimit : count, &s)) return false;
        float axis[4];
        ComputePrincipalAxis(s, axis);
        if (!ProjectToHistogram(axis, s, first, count)) return false;
        const int32_t split = FindBestSplit();
        const int32_t h = PartitionSamples(first, count, split);
        if (h == 0 || h == count) return false;
        // The ranges are inclusive: 10 to 19 with h = 4 becomes 10 to 13 and 14 to 19.
        cluster.last = first + h - 1;
        clusters[m].first = first + h;
        clusters[m].last = last;
        ComputeClusterColor(cluster, 0, split);
        ComputeClusterColor(clusters[m], split, 256);
        return true;
    }
};

}  // namespace

int32_t QuantizeSamples(uint8_t* samples, uint8_t* buckets, int32_t count, PqCluster* clusters,
                        int32_t maxClusters) {
    if (count == 0 || maxClusters < 1) return 0;
    Quantizer q;
    q.samples = samples;
    q.buckets = buckets;
    q.clusters = clusters;
    if (maxClusters > 1) {
        clusters[0].first = 0;
        clusters[0].last = count - 1;
        // The first cut stands outside the loop because it sets the errors of clusters 0 and 1,
        // which the search below compares.
        if (q.SplitCluster(0, 1)) {
            // i is both the number of clusters made and the next free slot, so it is the right
            // result however the loop ends.
            int32_t i = 2;
            for (; i < maxClusters; ++i) {
                int32_t j = 0;
                for (int32_t c = 1; c < i; ++c)
                    if (clusters[c].error > clusters[j].error) j = c;
                // If the largest error is zero, no cluster has anything left to gain from a cut.
                if (clusters[j].error == 0.0f) break;
                if (!q.SplitCluster(j, i)) break;
            }
            return i;
        }
    }
    // Reached when one cluster is asked for or the first cut is refused; the first sample's bytes
    // are taken as they are, without snapping.
    std::memcpy(clusters[0].color, samples, 4);
    return 1;
}

}  // namespace qv::graphics::imageoperate
