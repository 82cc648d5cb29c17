// Reads the PNG files the test meets: the replay's 8-bit palette images and
// Chromium's 8-bit RGB or RGBA screenshots, none interlaced. Gives every pixel as
// 0xRRGGBB.
import { inflateSync } from 'node:zlib';

const channelsOf = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function unfilter(data, width, height, bytesPerPixel) {
  const stride = width * bytesPerPixel;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = data[y * (stride + 1)];
    const line = data.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x += 1) {
      const left = x >= bytesPerPixel ? out[y * stride + x - bytesPerPixel] : 0;
      const up = y > 0 ? out[(y - 1) * stride + x] : 0;
      const corner = y > 0 && x >= bytesPerPixel ? out[(y - 1) * stride + x - bytesPerPixel] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      out[y * stride + x] = (line[x] + add) & 0xff;
    }
  }
  return out;
}

export function decodePng(file) {
  let at = 8;
  let header = null;
  let palette = null;
  const parts = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
        colourType: body[9], interlace: body[12] };
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') parts.push(body);
    at += 12 + length;
  }
  if (!header || header.depth !== 8 || header.interlace !== 0) throw new Error('unsupported PNG');
  const channels = channelsOf[header.colourType];
  const raw = unfilter(inflateSync(Buffer.concat(parts)), header.width, header.height, channels);
  const pixels = new Uint32Array(header.width * header.height);
  for (let i = 0; i < pixels.length; i += 1) {
    const p = raw.subarray(i * channels, (i + 1) * channels);
    if (header.colourType === 3) pixels[i] = palette.readUIntBE(p[0] * 3, 3);
    else if (channels >= 3) pixels[i] = (p[0] << 16) | (p[1] << 8) | p[2];
    else pixels[i] = p[0] * 0x010101;
  }
  return { width: header.width, height: header.height, pixels };
}
