// Start-page decryption throughput: AES-256-ECB without padding through the
// create / output length / update / final shape the app uses, over pages of
// a few sizes. Compare with `openssl speed -evp aes-256-ecb` on the same machine.

#include "platform/services/Cryptor.h"

#include <benchmark/benchmark.h>

#include <string_view>

namespace {

constexpr std::string_view key = "Xq7LmR2vTa9KpW4zNc8BhY3sDf6GjU1e";

void decryptStartPage(benchmark::State& state) {
    using platform::Cryptor;
    auto keyBytes = std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    platform::Bytes page(static_cast<std::size_t>(state.range(0)), 'x');
    auto file = Cryptor::crypt(Cryptor::Operation::Encrypt, Cryptor::Algorithm::AES, Cryptor::ECBMode, keyBytes, page)
                    .releaseValue();
    for (auto _ : state) {
        auto cryptor = Cryptor::create(Cryptor::Operation::Decrypt, Cryptor::Algorithm::AES, Cryptor::ECBMode, keyBytes)
                           .releaseValue();
        platform::Bytes buffer(cryptor->outputLength(file.size(), true));
        std::size_t updated = cryptor->update(file, buffer).valueOr(0);
        std::size_t finished = cryptor->final(std::span(buffer).subspan(updated)).valueOr(0);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(updated + finished);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(decryptStartPage)->Arg(16)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->Arg(4 * 1024 * 1024);
