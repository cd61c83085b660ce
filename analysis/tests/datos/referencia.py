# Makes the two small bitmaps of the visibility test and prints the figures the
# test expects, computed with NumPy and scikit-image (not with analiza's code):
#
#   python3 referencia.py      (Debian: python3-skimage)
#
# original.bmp: 27 x 19 pixels, a colour gradient with a pattern; copia.bmp: the
# same with a block darkened, a small blur and a few pixels changed.
import struct

import numpy as np
from skimage.metrics import structural_similarity

W, H = 27, 19


def write_bmp(name, rgb):
    stride = (3 * W + 3) // 4 * 4
    rows = b""
    for y in range(H - 1, -1, -1):
        row = bytes(int(v) for x in range(W) for v in rgb[y, x, ::-1])
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(rows), 0, 0, 54, 40, W, H, 1, 24, 0, 0,
                         5904, 5904, 0, 0)
    open(name, "wb").write(header + rows)


y, x = np.mgrid[0:H, 0:W]
original = np.stack([(9 * x + 3 * y) % 256, (200 - 7 * y + 2 * x) % 256, (40 + 5 * x * y) % 256], axis=2)
original = original.astype(np.int64)
copia = original.copy()
copia[4:10, 6:15] = copia[4:10, 6:15] * 3 // 4
copia[:, 1:-1] = (copia[:, :-2] + 2 * copia[:, 1:-1] + copia[:, 2:]) // 4
copia[12, 20] = [255, 0, 255]
copia[2, 2] = [0, 0, 0]
write_bmp("original.bmp", original)
write_bmp("copia.bmp", copia)


def luminance(rgb):
    # The detector's Y, on samples shifted by -128, back on the 0..255 scale.
    r, g, b = (rgb[..., i].astype(np.float64) - 128 for i in range(3))
    return 0.299 * r + 0.587 * g + 0.114 * b + 128


d = (copia - original).astype(np.float64)
yo, yc = luminance(original), luminance(copia)
print("psnr   %.9f" % (10 * np.log10(255.0 ** 2 / np.mean(d ** 2))))
print("psnr_y %.9f" % (10 * np.log10(255.0 ** 2 / np.mean((yc - yo) ** 2))))
print("ssim_y %.9f" % structural_similarity(yo, yc, gaussian_weights=True, sigma=1.5,
                                            use_sample_covariance=False, data_range=255))
print("max_dif %d" % np.max(np.abs(copia - original)))
