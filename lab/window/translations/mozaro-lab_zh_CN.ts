<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BlockMapView</name>
    <message>
        <source>MSE per 8 × 8 block</source>
        <translation>每个 8 × 8 块的 MSE</translation>
    </message>
    <message>
        <source>Coded bits per 8 × 8 block</source>
        <translation>每个 8 × 8 块的编码位数</translation>
    </message>
    <message>
        <source>block %1, %2: MSE %3</source>
        <translation>块 %1, %2：MSE %3</translation>
    </message>
    <message>
        <source>block %1, %2: %3 bits</source>
        <translation>块 %1, %2：%3 位</translation>
    </message>
</context>
<context>
    <name>ChartMetric</name>
    <message>
        <source>PSNR</source>
        <translation>PSNR</translation>
    </message>
    <message>
        <source>PSNR-Y</source>
        <translation>PSNR-Y</translation>
    </message>
    <message>
        <source>SSIM-Y</source>
        <translation>SSIM-Y</translation>
    </message>
    <message>
        <source>SSIM-RGB</source>
        <translation>SSIM-RGB</translation>
    </message>
    <message>
        <source>MS-SSIM (Y)</source>
        <translation>MS-SSIM (Y)</translation>
    </message>
    <message>
        <source>SSIMULACRA 2.1</source>
        <translation>SSIMULACRA 2.1</translation>
    </message>
    <message>
        <source>Butteraugli max</source>
        <translation>Butteraugli 最大值</translation>
    </message>
    <message>
        <source>Butteraugli 3-norm</source>
        <translation>Butteraugli 3-范数</translation>
    </message>
    <message>
        <source>PSNR (dB)</source>
        <translation>PSNR (dB)</translation>
    </message>
    <message>
        <source>PSNR-Y (dB)</source>
        <translation>PSNR-Y (dB)</translation>
    </message>
    <message>
        <source>Butteraugli max (lower is better)</source>
        <translation>Butteraugli 最大值（越低越好）</translation>
    </message>
    <message>
        <source>Butteraugli 3-norm (lower is better)</source>
        <translation>Butteraugli 3-范数（越低越好）</translation>
    </message>
</context>
<context>
    <name>ChartPanel</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Rate-distortion</source>
        <translation>率失真</translation>
    </message>
    <message>
        <source>Generations</source>
        <translation>代际</translation>
    </message>
    <message>
        <source>Sweeping both codecs...</source>
        <translation>正在扫描两种编解码器...</translation>
    </message>
    <message>
        <source>Sweep stopped.</source>
        <translation>扫描已停止。</translation>
    </message>
    <message>
        <source>Running %1 fifty times...</source>
        <translation>正在运行 %1 五十次...</translation>
    </message>
    <message>
        <source>Generations stopped.</source>
        <translation>代际运行已停止。</translation>
    </message>
    <message>
        <source>DCT</source>
        <translation>DCT</translation>
    </message>
    <message>
        <source>Wavelet</source>
        <translation>小波</translation>
    </message>
    <message>
        <source>Shown result</source>
        <translation>显示的结果</translation>
    </message>
    <message>
        <source>Rate estimate (bpp)</source>
        <translation>码率估计 (bpp)</translation>
    </message>
    <message>
        <source>PSNR (dB)</source>
        <translation>PSNR (dB)</translation>
    </message>
    <message>
        <source>PSNR</source>
        <translation>PSNR</translation>
    </message>
    <message>
        <source>Generation</source>
        <translation>代</translation>
    </message>
    <message>
        <source>PSNR over repeated %1</source>
        <translation>重复 %1 的 PSNR</translation>
    </message>
    <message>
        <source>PSNR over repeated runs of the live step (Charts &gt; Run Generations)</source>
        <translation>重复运行当前步骤的 PSNR（图表 &gt; 运行代际）</translation>
    </message>
    <message>
        <source>Fixed point (generation %1)</source>
        <translation>不动点（第 %1 代）</translation>
    </message>
    <message>
        <source>No fixed point</source>
        <translation>无不动点</translation>
    </message>
    <message>
        <source>cannot write SVG</source>
        <translation>无法写入 SVG</translation>
    </message>
    <message>
        <source>cannot write PNG</source>
        <translation>无法写入 PNG</translation>
    </message>
    <message>
        <source>Coded file (bpp)</source>
        <translation>编码文件 (bpp)</translation>
    </message>
    <message>
        <source>&amp;Metric:</source>
        <translation>指标(&amp;M)：</translation>
    </message>
    <message>
        <source>The metric on the vertical axis (View &gt; Metrics adds more to the sweep)</source>
        <translation>纵轴上的指标（“视图 &gt; 指标”可为扫描添加更多指标）</translation>
    </message>
    <message>
        <source>&amp;Log rate</source>
        <translation>对数码率(&amp;L)</translation>
    </message>
    <message>
        <source>A logarithmic rate axis</source>
        <translation>对数刻度的码率轴</translation>
    </message>
    <message>
        <source>&amp;Reset Zoom</source>
        <translation>重置缩放(&amp;R)</translation>
    </message>
    <message>
        <source>Show every point again (the wheel zooms, dragging pans)</source>
        <translation>重新显示所有点（滚轮缩放，拖动平移）</translation>
    </message>
    <message>
        <source>&amp;BD-rate against:</source>
        <translation>BD-rate 基准(&amp;B)：</translation>
    </message>
    <message>
        <source>The curve the others are measured against (PCHIP, as mozaro-cli --bdrate)</source>
        <translation>其他曲线与之比较的基准曲线（PCHIP 插值，与 mozaro-cli --bdrate 相同）</translation>
    </message>
    <message>
        <source>Rate and distortion on this picture</source>
        <translation>此图片的码率与失真</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>编解码器</translation>
    </message>
    <message>
        <source>BD-rate</source>
        <translation>BD-rate</translation>
    </message>
    <message>
        <source>BD-%1</source>
        <translation>BD-%1</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>不可用</translation>
    </message>
    <message>
        <source>The rate ranges do not overlap</source>
        <translation>码率范围没有重叠</translation>
    </message>
    <message>
        <source>%1 at quality %2
Rate: %3 bpp
%4: %5</source>
        <translation>%1，质量 %2
码率：%3 bpp
%4：%5</translation>
    </message>
    <message>
        <source>Chart Size</source>
        <translation>图表尺寸</translation>
    </message>
    <message>
        <source> px</source>
        <translation> 像素</translation>
    </message>
    <message>
        <source>&amp;Width x height:</source>
        <translation>宽 x 高(&amp;W)：</translation>
    </message>
    <message>
        <source>not enough memory for a picture of that size</source>
        <translation>内存不足，无法生成该尺寸的图片</translation>
    </message>
    <message>
        <source>&amp;Targets:</source>
        <translation>目标(&amp;T)：</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>目标</translation>
    </message>
    <message>
        <source>Charts</source>
        <translation>图表</translation>
    </message>
    <message>
        <source>Rate-distortion chart</source>
        <translation>率失真图</translation>
    </message>
    <message>
        <source>Each codec&apos;s metric against its rate, the shown result marked; + and - zoom, the arrows pan. A point clicked chooses its codec and quality, which the Controls choose from the keyboard.</source>
        <translation>各编解码器的指标随码率的变化，标出显示的结果；+ 和 - 缩放，方向键平移。单击一个点会选择其编解码器和质量，用键盘则在“控制”面板中选择。</translation>
    </message>
    <message>
        <source>Generation chart</source>
        <translation>代际图</translation>
    </message>
    <message>
        <source>The metric of the live step run again and again on its own result, generation by generation</source>
        <translation>当前步骤在其自身结果上反复运行时各代的指标</translation>
    </message>
    <message>
        <source>Cancel the sweep</source>
        <translation>取消扫描</translation>
    </message>
    <message>
        <source>Metric</source>
        <translation>指标</translation>
    </message>
    <message>
        <source>Log rate</source>
        <translation>对数码率</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>重置缩放</translation>
    </message>
    <message>
        <source>BD-rate against</source>
        <translation>BD-rate 基准</translation>
    </message>
    <message>
        <source>BD-rate table</source>
        <translation>BD-rate 表</translation>
    </message>
</context>
<context>
    <name>InspectorPanel</name>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Cr</source>
        <translation>Cr</translation>
    </message>
    <message>
        <source>Cb</source>
        <translation>Cb</translation>
    </message>
    <message>
        <source>&amp;Plane:</source>
        <translation>平面(&amp;P)：</translation>
    </message>
    <message>
        <source>Zoom in and click a block to see its numbers.</source>
        <translation>放大后单击一个块以查看其数值。</translation>
    </message>
    <message>
        <source>Block column %1, row %2 (counted from the bottom), at quality %3; samples top row first, as the picture is shown; coefficients lowest frequency at the top left.</source>
        <translation>块列 %1，行 %2（从底部数起），质量 %3；样本按图片显示的顺序排列，顶行在前；系数以最低频率位于左上角。</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>样本</translation>
    </message>
    <message>
        <source>Coefficients before quantisation</source>
        <translation>量化前的系数</translation>
    </message>
    <message>
        <source>Quantiser steps</source>
        <translation>量化步长</translation>
    </message>
    <message>
        <source>Quantised (%1 zeros)</source>
        <translation>量化后（%1 个零）</translation>
    </message>
    <message>
        <source>Not quantised at quality 100</source>
        <translation>质量 100 时不量化</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>红</translation>
    </message>
    <message>
        <source>Reconstruction (the step&apos;s pixels in this plane)</source>
        <translation>重建（该步骤在此平面中的像素）</translation>
    </message>
    <message>
        <source>Error (reconstruction − sample, largest %1)</source>
        <translation>误差（重建 − 样本，最大 %1）</translation>
    </message>
    <message>
        <source>Bands (level 1 is the finest)</source>
        <translation>频带（第 1 级最精细）</translation>
    </message>
    <message>
        <source>Band</source>
        <translation>频带</translation>
    </message>
    <message>
        <source>Positions</source>
        <translation>位置数</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>已重置</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>HL%1</source>
        <translation>HL%1</translation>
    </message>
    <message>
        <source>LH%1</source>
        <translation>LH%1</translation>
    </message>
    <message>
        <source>HH%1</source>
        <translation>HH%1</translation>
    </message>
    <message>
        <source>U%1</source>
        <translation>U%1</translation>
    </message>
    <message>
        <source>HL: detail across the columns, LH: across the rows, HH: both; U: the last sample of an odd-sized region, paired with none, outside the low band.</source>
        <translation>HL：跨列的细节，LH：跨行的细节，HH：两者皆是；U：奇数尺寸区域中未配对的最后一个样本，位于低频带之外。</translation>
    </message>
    <message>
        <source>Band of each position</source>
        <translation>每个位置的频带</translation>
    </message>
    <message>
        <source>After the decomposition</source>
        <translation>分解之后</translation>
    </message>
    <message>
        <source>Summed offset s of the three planes (threshold %1)</source>
        <translation>三个平面的偏移之和 s（阈值 %1）</translation>
    </message>
    <message>
        <source>After the reset</source>
        <translation>重置之后</translation>
    </message>
    <message>
        <source>Reconstruction (the step&apos;s planes; pixels clamp them to 0..255)</source>
        <translation>重建（该步骤的平面；像素将其限制在 0..255）</translation>
    </message>
    <message>
        <source>Tile column %1, row %2 (counted from the bottom), at quality %3: threshold %4; %5 of %6 positions outside the low band reset to 128, %7 of them not 128 before.</source>
        <translation>瓦片列 %1，行 %2（从底部数起），质量 %3：阈值 %4；低频带之外的 %6 个位置中有 %5 个被重置为 128，其中 %7 个之前不是 128。</translation>
    </message>
    <message>
        <source>A position outside the low band whose three planes&apos; results sum to within the threshold of 3 × 128 (|s| &lt; threshold) is reset to 128 in every plane. Each result stands at its sample&apos;s place, top row first. Grey: reset; blue: the low band, never reset.</source>
        <translation>低频带之外、三个平面结果之和与 3 × 128 相差在阈值以内（|s| &lt; 阈值）的位置，在每个平面中都被重置为 128。每个结果位于其样本的位置，顶行在前。灰色：已重置；蓝色：低频带，从不重置。</translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation>检查器</translation>
    </message>
    <message>
        <source>The numbers of the unit chosen in the compare view; the arrows move to its neighbours</source>
        <translation>比较视图中所选单元的数值；方向键移到相邻单元</translation>
    </message>
    <message>
        <source>Plane</source>
        <translation>平面</translation>
    </message>
    <message>
        <source>Inspector tables</source>
        <translation>检查器表格</translation>
    </message>
</context>
<context>
    <name>LabPictureFile</name>
    <message>
        <source>The alpha channel was dropped.</source>
        <translation>已丢弃 Alpha 通道。</translation>
    </message>
    <message>
        <source>16-bit samples were rounded to 8 bits.</source>
        <translation>16 位样本已舍入为 8 位。</translation>
    </message>
    <message>
        <source>picture too large for memory</source>
        <translation>图片太大，内存不足</translation>
    </message>
    <message>
        <source>Pictures (%1)</source>
        <translation>图片 (%1)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>PNG 图片 (*.png)</translation>
    </message>
    <message>
        <source>BMP picture (*.bmp)</source>
        <translation>BMP 图片 (*.bmp)</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>Huffman</source>
        <translation>霍夫曼</translation>
    </message>
    <message>
        <source>arithmetic</source>
        <translation>算术编码</translation>
    </message>
    <message>
        <source>context arithmetic</source>
        <translation>上下文算术编码</translation>
    </message>
    <message>
        <source>Coded file, DCT with arithmetic coder (*.mzc)</source>
        <translation>编码文件，DCT 用算术编码 (*.mzc)</translation>
    </message>
    <message>
        <source>Coded file (*.mzc)</source>
        <translation>编码文件 (*.mzc)</translation>
    </message>
    <message>
        <source>dct:100 does not quantise, so it has no coded file (dct:99 or wavelet:100 have one)</source>
        <translation>dct:100 不量化，因此没有编码文件（dct:99 或 wavelet:100 有）</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>内存不足</translation>
    </message>
</context>
<context>
    <name>LabWindow</name>
    <message>
        <source>Mozaro Lab</source>
        <translation>Mozaro 实验室</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原图</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>DCT (8 × 8 blocks)</source>
        <translation>DCT（8 × 8 块）</translation>
    </message>
    <message>
        <source>Wavelet (16 × 16 tiles)</source>
        <translation>小波（16 × 16 瓦片）</translation>
    </message>
    <message>
        <source>&amp;Quality:</source>
        <translation>质量(&amp;Q)：</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>应用(&amp;A)</translation>
    </message>
    <message>
        <source>Add this step to the session</source>
        <translation>将此步骤加入会话</translation>
    </message>
    <message>
        <source>Copy command line</source>
        <translation>复制命令行</translation>
    </message>
    <message>
        <source>Put the equivalent mozaro-cli command on the clipboard</source>
        <translation>将等效的 mozaro-cli 命令复制到剪贴板</translation>
    </message>
    <message>
        <source>Steps:</source>
        <translation>步骤：</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Back to the original</source>
        <translation>回到原图</translation>
    </message>
    <message>
        <source>Difference (abs × gain)</source>
        <translation>差异（绝对值 × 增益）</translation>
    </message>
    <message>
        <source>Difference (signed)</source>
        <translation>差异（有符号）</translation>
    </message>
    <message>
        <source>SSIM map</source>
        <translation>SSIM 图</translation>
    </message>
    <message>
        <source>&amp;Show:</source>
        <translation>显示(&amp;S)：</translation>
    </message>
    <message>
        <source>&amp;Gain:</source>
        <translation>增益(&amp;G)：</translation>
    </message>
    <message>
        <source>Controls</source>
        <translation>控制</translation>
    </message>
    <message>
        <source>Numbers</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>Charts</source>
        <translation>图表</translation>
    </message>
    <message>
        <source>Export Chart</source>
        <translation>导出图表</translation>
    </message>
    <message>
        <source>SVG drawing (*.svg)</source>
        <translation>SVG 图形 (*.svg)</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>PNG 图片 (*.png)</translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation>无法保存 %1：%2</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>打开(&amp;O)...</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>最近打开(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Export Result...</source>
        <translation>导出结果(&amp;E)...</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Undo Step</source>
        <translation>撤销步骤(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo Step</source>
        <translation>重做步骤(&amp;R)</translation>
    </message>
    <message>
        <source>Ctrl+Y</source>
        <translation>Ctrl+Y</translation>
    </message>
    <message>
        <source>&amp;Back to the Original</source>
        <translation>回到原图(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Apply Step</source>
        <translation>应用步骤(&amp;A)</translation>
    </message>
    <message>
        <source>Ctrl+Return</source>
        <translation>Ctrl+Return</translation>
    </message>
    <message>
        <source>&amp;Copy Command Line</source>
        <translation>复制命令行(&amp;C)</translation>
    </message>
    <message>
        <source>Ctrl+Shift+C</source>
        <translation>Ctrl+Shift+C</translation>
    </message>
    <message>
        <source>&amp;Charts</source>
        <translation>图表(&amp;C)</translation>
    </message>
    <message>
        <source>Run &amp;Generations of the Live Step</source>
        <translation>运行当前步骤的代际(&amp;G)</translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation>Ctrl+G</translation>
    </message>
    <message>
        <source>&amp;Export Chart...</source>
        <translation>导出图表(&amp;E)...</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <source>S&amp;wipe</source>
        <translation>滑动对比(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;Side by Side</source>
        <translation>并排(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Flicker (Space)</source>
        <translation>闪烁（空格）(&amp;F)</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>放大(&amp;I)</translation>
    </message>
    <message>
        <source>Ctrl+=</source>
        <translation>Ctrl+=</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>缩小(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>实际大小(&amp;A)</translation>
    </message>
    <message>
        <source>Ctrl+0</source>
        <translation>Ctrl+0</translation>
    </message>
    <message>
        <source>Ctrl+9</source>
        <translation>Ctrl+9</translation>
    </message>
    <message>
        <source>Codec &amp;Grid</source>
        <translation>编解码器网格(&amp;G)</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>Cannot open %1: picture too large for memory</source>
        <translation>无法打开 %1：图片太大，内存不足</translation>
    </message>
    <message>
        <source>%1 - Mozaro Lab</source>
        <translation>%1 - Mozaro 实验室</translation>
    </message>
    <message>
        <source>Computing...</source>
        <translation>正在计算...</translation>
    </message>
    <message>
        <source>Copied: %1</source>
        <translation>已复制：%1</translation>
    </message>
    <message>
        <source>Measuring...</source>
        <translation>正在测量...</translation>
    </message>
    <message>
        <source>Result incomplete (cancelled)</source>
        <translation>结果不完整（已取消）</translation>
    </message>
    <message>
        <source>The SSIM map needs a picture of at least 11 x 11 pixels.</source>
        <translation>SSIM 图需要至少 11 × 11 像素的图片。</translation>
    </message>
    <message>
        <source>no picture</source>
        <translation>没有图片</translation>
    </message>
    <message>
        <source>Open Picture</source>
        <translation>打开图片</translation>
    </message>
    <message>
        <source>Export Result</source>
        <translation>导出结果</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>已保存 %1</translation>
    </message>
    <message>
        <source>Opening cancelled</source>
        <translation>已取消打开</translation>
    </message>
    <message>
        <source>Opening %1...</source>
        <translation>正在打开 %1...</translation>
    </message>
    <message>
        <source>%1 (live)</source>
        <translation>%1（实时）</translation>
    </message>
    <message>
        <source>Result (no steps)</source>
        <translation>结果（无步骤）</translation>
    </message>
    <message>
        <source>Result: %1</source>
        <translation>结果：%1</translation>
    </message>
    <message>
        <source>Step cancelled</source>
        <translation>已取消此步</translation>
    </message>
    <message>
        <source>Stop the step or the rest of the result</source>
        <translation>停止此步或结果的其余部分</translation>
    </message>
    <message>
        <source>Rate Axis Shows the E&amp;stimate</source>
        <translation>码率轴显示估计值(&amp;S)</translation>
    </message>
    <message>
        <source>Plot the rate estimate (entropy) instead of the coded files&apos; sizes</source>
        <translation>以码率估计（熵）代替编码文件的大小作图</translation>
    </message>
    <message>
        <source>Original: %1</source>
        <translation>原图：%1</translation>
    </message>
    <message>
        <source>the shown result is the picture itself, with no step to code</source>
        <translation>显示的结果就是图片本身，没有可编码的步骤</translation>
    </message>
    <message>
        <source>a coded file holds one step on the picture as loaded, and the shown result is %1 steps (undo to one, or go back to the original)</source>
        <translation>编码文件只保存对载入图片的一个步骤，而显示的结果有 %1 个步骤（撤销到一个，或回到原图）</translation>
    </message>
    <message>
        <source>Butteraugli map</source>
        <translation>Butteraugli 图</translation>
    </message>
    <message>
        <source>SSIMULACRA 2.1 map</source>
        <translation>SSIMULACRA 2.1 图</translation>
    </message>
    <message>
        <source>Butteraugli&apos;s distance at each pixel (through libjxl)</source>
        <translation>每个像素的 Butteraugli 距离（通过 libjxl）</translation>
    </message>
    <message>
        <source>The largest of SSIMULACRA 2.1&apos;s nine full-scale error maps at each pixel</source>
        <translation>每个像素取 SSIMULACRA 2.1 九张全尺度误差图中的最大值</translation>
    </message>
    <message>
        <source>Not available: this build has no libjxl (libjxl-dev)</source>
        <translation>不可用：此版本未链接 libjxl（libjxl-dev）</translation>
    </message>
    <message>
        <source>&amp;Metrics</source>
        <translation>指标(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;MS-SSIM (Y)</source>
        <translation>&amp;MS-SSIM（Y）</translation>
    </message>
    <message>
        <source>Multi-scale SSIM on Y; n/a below 161 x 161 pixels</source>
        <translation>Y 上的多尺度 SSIM；小于 161 × 161 像素时不适用</translation>
    </message>
    <message>
        <source>&amp;SSIMULACRA 2.1</source>
        <translation>&amp;SSIMULACRA 2.1</translation>
    </message>
    <message>
        <source>A perceptual score: 100 identical, about 90 visually lossless; n/a below 8 x 8</source>
        <translation>感知评分：100 为完全相同，约 90 为视觉无损；小于 8 × 8 像素时不适用</translation>
    </message>
    <message>
        <source>&amp;Butteraugli (max, 3-norm)</source>
        <translation>&amp;Butteraugli（最大值、3-范数）</translation>
    </message>
    <message>
        <source>Butteraugli&apos;s distance through libjxl %1</source>
        <translation>通过 libjxl %1 计算的 Butteraugli 距离</translation>
    </message>
    <message>
        <source>Butteraugli</source>
        <translation>Butteraugli</translation>
    </message>
    <message>
        <source>SSIMULACRA 2.1 error</source>
        <translation>SSIMULACRA 2.1 误差</translation>
    </message>
    <message>
        <source>Butteraugli distance</source>
        <translation>Butteraugli 距离</translation>
    </message>
    <message>
        <source>SSIMULACRA 2.1 error (largest of 9 maps)</source>
        <translation>SSIMULACRA 2.1 误差（9 张图的最大值）</translation>
    </message>
    <message>
        <source>No %1 map: %2</source>
        <translation>没有 %1 图：%2</translation>
    </message>
    <message>
        <source>%1: %2 (measuring...)</source>
        <translation>%1：%2（正在测量...）</translation>
    </message>
    <message>
        <source>Export Chart &amp;Points as CSV...</source>
        <translation>将图表数据点导出为 CSV(&amp;P)...</translation>
    </message>
    <message>
        <source>Export Chart Points</source>
        <translation>导出图表数据点</translation>
    </message>
    <message>
        <source>Export Original as &amp;BMP...</source>
        <translation>将原图导出为 &amp;BMP...</translation>
    </message>
    <message>
        <source>Write the picture as loaded as a BMP file, which mozaro-cli reads</source>
        <translation>将载入的图片写为 mozaro-cli 可读取的 BMP 文件</translation>
    </message>
    <message>
        <source>Export Original as BMP</source>
        <translation>将原图导出为 BMP</translation>
    </message>
    <message>
        <source>BMP picture (*.bmp)</source>
        <translation>BMP 图片 (*.bmp)</translation>
    </message>
    <message>
        <source>Saved %1; the command line reads it</source>
        <translation>已保存 %1；命令行将读取它</translation>
    </message>
    <message>
        <source>Zoom (View &gt; Zoom In, Zoom Out, Actual Size, Fit to Window)</source>
        <translation>缩放（视图 &gt; 放大、缩小、实际大小、适合窗口）</translation>
    </message>
    <message>
        <source>Fit %1 %</source>
        <translation>适合窗口 %1 %</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>&amp;Export Result First...</source>
        <translation>先导出结果(&amp;E)...</translation>
    </message>
    <message>
        <source>&amp;Drop the Steps</source>
        <translation>丢弃步骤(&amp;D)</translation>
    </message>
    <message>
        <source>%1 RGB %2 %3 %4, Y/Cr/Cb %5 %6 %7</source>
        <translation>%1 RGB %2 %3 %4，Y/Cr/Cb %5 %6 %7</translation>
    </message>
    <message>
        <source>x %1, y %2</source>
        <translation>x %1，y %2</translation>
    </message>
    <message>
        <source>original</source>
        <translation>原图</translation>
    </message>
    <message>
        <source>result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>error %1 %2 %3</source>
        <translation>误差 %1 %2 %3</translation>
    </message>
    <message>
        <source>%1 shows RGB %2 %3 %4</source>
        <translation>%1 显示 RGB %2 %3 %4</translation>
    </message>
    <message>
        <source>SSIM-Y %1</source>
        <translation>SSIM-Y %1</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Opening %1 drops the steps applied to %2 (%3).</source>
        <translation>打开 %1 将丢弃已应用于 %2 的步骤（%3）。</translation>
    </message>
    <message>
        <source>CSV table (*.csv)</source>
        <translation>CSV 表格 (*.csv)</translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation>检查器</translation>
    </message>
    <message>
        <source>Unit to the &amp;Left</source>
        <translation>左侧单元(&amp;L)</translation>
    </message>
    <message>
        <source>Unit to the &amp;Right</source>
        <translation>右侧单元(&amp;R)</translation>
    </message>
    <message>
        <source>Unit &amp;Above</source>
        <translation>上方单元(&amp;A)</translation>
    </message>
    <message>
        <source>Unit &amp;Below</source>
        <translation>下方单元(&amp;B)</translation>
    </message>
    <message>
        <source>Open &amp;Session...</source>
        <translation>打开会话(&amp;S)...</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>Sa&amp;ve Session</source>
        <translation>保存会话(&amp;V)</translation>
    </message>
    <message>
        <source>Save Session &amp;As...</source>
        <translation>会话另存为(&amp;A)...</translation>
    </message>
    <message>
        <source>Ctrl+Shift+S</source>
        <translation>Ctrl+Shift+S</translation>
    </message>
    <message>
        <source>Cannot open the session %1: %2</source>
        <translation>无法打开会话 %1：%2</translation>
    </message>
    <message>
        <source>The picture %1 has changed since the session was saved (its SHA-256 differs). Run the session&apos;s steps on the picture as it is now?</source>
        <translation>自会话保存以来，图片 %1 已被更改（其 SHA-256 不同）。要在图片的当前内容上运行该会话的步骤吗？</translation>
    </message>
    <message>
        <source>Skipped what this lab does not know: %1</source>
        <translation>已跳过本实验室不认识的键：%1</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>打开会话</translation>
    </message>
    <message>
        <source>Lab sessions (*.mozlab)</source>
        <translation>实验室会话 (*.mozlab)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>Save Session</source>
        <translation>保存会话</translation>
    </message>
    <message>
        <source> (mozaro-cli reads picture files, not coded files: use File &gt; Export Original as BMP first)</source>
        <translation>（mozaro-cli 读取图片文件，不读取编码文件：请先使用“文件 &gt; 将原图导出为 BMP”）</translation>
    </message>
    <message>
        <source>the picture %1 has changed since it was opened: open it again first</source>
        <translation>图片 %1 自打开以来已被更改：请先重新打开它</translation>
    </message>
    <message>
        <source>Generations run the lab&apos;s own codecs: choose DCT or Wavelet</source>
        <translation>代际测试只运行实验室自己的编解码器：请选择 DCT 或小波</translation>
    </message>
    <message>
        <source>&amp;Reference Curves</source>
        <translation>参考曲线(&amp;R)</translation>
    </message>
    <message>
        <source>Coding %1:%2...</source>
        <translation>正在编码 %1:%2...</translation>
    </message>
    <message>
        <source>%1 (coding...)</source>
        <translation>%1（编码中...）</translation>
    </message>
    <message>
        <source>Result: %1:%2 (live)</source>
        <translation>结果：%1:%2（实时）</translation>
    </message>
    <message>
        <source>Result: %1:%2 (live, on the original)</source>
        <translation>结果：%1:%2（实时，对原图）</translation>
    </message>
    <message>
        <source>A reference codec&apos;s result cannot be applied as a step; export it, or copy its command line</source>
        <translation>参考编解码器的结果不能作为步骤应用；可以导出它，或复制它的命令行</translation>
    </message>
    <message>
        <source>a reference codec&apos;s result is not one of the lab&apos;s coded files; export it as a picture, or keep its own file with mozaro-cli --code IN OUT CODEC:Q --keep=FILE</source>
        <translation>参考编解码器的结果不是实验室的编码文件；请将其导出为图片，或用 mozaro-cli --code IN OUT CODEC:Q --keep=FILE 保留它自己的文件</translation>
    </message>
    <message>
        <source>Block error (8 × 8 MSE)</source>
        <translation>块误差（8 × 8 MSE）</translation>
    </message>
    <message>
        <source>Coded bits per block</source>
        <translation>每块编码位数</translation>
    </message>
    <message>
        <source>The mean squared error of each 8 × 8 block over its three channels</source>
        <translation>每个 8 × 8 块在三个通道上的均方误差</translation>
    </message>
    <message>
        <source>The bits each 8 × 8 block costs in the block step&apos;s coded file (Huffman codes)</source>
        <translation>每个 8 × 8 块在块编码步骤的编码文件中所占的位数（霍夫曼编码）</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>&amp;Plane</source>
        <translation>平面(&amp;P)</translation>
    </message>
    <message>
        <source>The pictures in colour</source>
        <translation>彩色显示图片</translation>
    </message>
    <message>
        <source>The plane in grey, from the metrics&apos; Y (0.299 R + 0.587 G + 0.114 B); the difference in false colour</source>
        <translation>以灰度显示该平面，基于指标所用的 Y（0.299 R + 0.587 G + 0.114 B）；差异以伪彩色显示</translation>
    </message>
    <message>
        <source>The plane the block codec codes, as the readout&apos;s Y/Cr/Cb, in grey (shifted to start at black); the difference in false colour</source>
        <translation>块编解码器所编码的平面（即读数中的 Y/Cr/Cb），以灰度显示（平移后从黑色开始）；差异以伪彩色显示</translation>
    </message>
    <message>
        <source>The channel in grey (the wavelet codec codes R, G and B); the difference in false colour</source>
        <translation>以灰度显示该通道（小波编解码器对 R、G、B 编码）；差异以伪彩色显示</translation>
    </message>
    <message>
        <source>|difference| on %1</source>
        <translation>%1 上的 |差异|</translation>
    </message>
    <message>
        <source>the coded file of a block step at quality 1 to 99 has blocks; the step shown is %1</source>
        <translation>只有质量 1 到 99 的块编码步骤的编码文件才有块；当前显示的步骤是 %1</translation>
    </message>
    <message>
        <source>No coded bits: %1</source>
        <translation>无编码位数：%1</translation>
    </message>
    <message>
        <source>%1 [%2]</source>
        <translation>%1 [%2]</translation>
    </message>
    <message>
        <source>Not measured: %1</source>
        <translation>未测量：%1</translation>
    </message>
    <message>
        <source>Not measured: out of memory</source>
        <translation>未测量：内存不足</translation>
    </message>
    <message>
        <source>%1: original %2, result %3</source>
        <translation>%1：原图 %2，结果 %3</translation>
    </message>
    <message>
        <source>Open Result &amp;Picture...</source>
        <translation>打开结果图片(&amp;P)...</translation>
    </message>
    <message>
        <source>Compare another picture of the same size with the original</source>
        <translation>将另一张同样尺寸的图片与原图比较</translation>
    </message>
    <message>
        <source>&amp;1 (Compare)</source>
        <translation>&amp;1（对比）</translation>
    </message>
    <message>
        <source>&amp;%1 Results</source>
        <translation>&amp;%1 个结果</translation>
    </message>
    <message>
        <source>Auto F&amp;licker</source>
        <translation>自动闪烁(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Off</source>
        <translation>关闭(&amp;O)</translation>
    </message>
    <message>
        <source>Every &amp;0.5 s</source>
        <translation>每 0.5 秒(&amp;0)</translation>
    </message>
    <message>
        <source>Every &amp;1 s</source>
        <translation>每 1 秒(&amp;1)</translation>
    </message>
    <message>
        <source>Every &amp;2 s</source>
        <translation>每 2 秒(&amp;2)</translation>
    </message>
    <message>
        <source>Result picture: %1</source>
        <translation>结果图片：%1</translation>
    </message>
    <message>
        <source>Open Result Picture</source>
        <translation>打开结果图片</translation>
    </message>
    <message>
        <source>Cannot open %1 as the result: %2</source>
        <translation>无法将 %1 作为结果打开：%2</translation>
    </message>
    <message>
        <source>The same command with --report, which also prints the result&apos;s numbers</source>
        <translation>同一条命令加上 --report，还会打印结果的各项数值</translation>
    </message>
    <message>
        <source>Compare view</source>
        <translation>比较视图</translation>
    </message>
    <message>
        <source>The original and the result. The arrows pan, + and - zoom, [ and ] or Shift+Left and Shift+Right move the divider, Space shows the other picture in Flicker; Alt+arrows choose the unit the inspector shows, as a click on a block does.</source>
        <translation>原图与结果。方向键平移，+ 和 - 缩放，[ 和 ] 或 Shift+左、Shift+右移动分隔线，在闪烁模式下空格键显示另一张图片；Alt+方向键选择检查器显示的单元，与单击一个块相同。</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>编解码器</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Steps</source>
        <translation>步骤</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>The steps applied to the picture, the last one in force marked</source>
        <translation>已应用于图片的步骤，标出最后生效的一步</translation>
    </message>
    <message>
        <source>How many times a difference is magnified where the view shows one</source>
        <translation>视图显示差异时差异放大的倍数</translation>
    </message>
    <message>
        <source>Co&amp;dec:</source>
        <translation>编解码器(&amp;D)：</translation>
    </message>
    <message>
        <source>Open Recent Sessio&amp;n</source>
        <translation>最近的会话(&amp;N)</translation>
    </message>
    <message>
        <source>Fi&amp;t to Window</source>
        <translation>适合窗口(&amp;T)</translation>
    </message>
    <message>
        <source>I&amp;nspector</source>
        <translation>检查器(&amp;N)</translation>
    </message>
    <message>
        <source>Copy Command Line with Re&amp;port</source>
        <translation>复制带报告的命令行(&amp;P)</translation>
    </message>
    <message>
        <source>Pan&amp;es</source>
        <translation>窗格(&amp;E)</translation>
    </message>
</context>
<context>
    <name>LabWorker</name>
    <message>
        <source>Not enough memory for this step.</source>
        <translation>内存不足，无法执行此步骤。</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>no value for every pixel</source>
        <translation>并非每个像素都有值</translation>
    </message>
</context>
<context>
    <name>NumbersPanel</name>
    <message>
        <source>PSNR</source>
        <translation>PSNR</translation>
    </message>
    <message>
        <source>PSNR R</source>
        <translation>PSNR R</translation>
    </message>
    <message>
        <source>PSNR G</source>
        <translation>PSNR G</translation>
    </message>
    <message>
        <source>PSNR B</source>
        <translation>PSNR B</translation>
    </message>
    <message>
        <source>PSNR Y</source>
        <translation>PSNR Y</translation>
    </message>
    <message>
        <source>SSIM-Y</source>
        <translation>SSIM-Y</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>不适用</translation>
    </message>
    <message>
        <source>SSIM-RGB</source>
        <translation>SSIM-RGB</translation>
    </message>
    <message>
        <source>MSE</source>
        <translation>MSE</translation>
    </message>
    <message>
        <source>Maximum error</source>
        <translation>最大误差</translation>
    </message>
    <message>
        <source>Changed pixels</source>
        <translation>改变的像素</translation>
    </message>
    <message>
        <source>Rate estimate</source>
        <translation>码率估计</translation>
    </message>
    <message>
        <source>n/a (no live step)</source>
        <translation>不适用（无当前步骤）</translation>
    </message>
    <message>
        <source>n/a (not quantised)</source>
        <translation>不适用（未量化）</translation>
    </message>
    <message>
        <source>%1 bpp</source>
        <translation>%1 bpp</translation>
    </message>
    <message>
        <source>Compression ratio</source>
        <translation>压缩比</translation>
    </message>
    <message>
        <source>Zero coefficients</source>
        <translation>零系数</translation>
    </message>
    <message>
        <source>Bits per block at each coefficient position (Y + Cr + Cb; DC top left):</source>
        <translation>每个系数位置每块的比特数（Y + Cr + Cb；DC 在左上）：</translation>
    </message>
    <message>
        <source>Bits per pixel by band:</source>
        <translation>各频带每像素比特数：</translation>
    </message>
    <message>
        <source>low band</source>
        <translation>低频带</translation>
    </message>
    <message>
        <source>level %1 %2</source>
        <translation>第 %1 级 %2</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>步骤</translation>
    </message>
    <message>
        <source>%1 (live)</source>
        <translation>%1（实时）</translation>
    </message>
    <message>
        <source>%1 (applied)</source>
        <translation>%1（已应用）</translation>
    </message>
    <message>
        <source>Coded file</source>
        <translation>编码文件</translation>
    </message>
    <message>
        <source>measuring...</source>
        <translation>正在测量...</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>Coded rate</source>
        <translation>编码码率</translation>
    </message>
    <message>
        <source>Coder</source>
        <translation>编码器</translation>
    </message>
    <message>
        <source>%1 bpp(est)</source>
        <translation>%1 bpp（估计）</translation>
    </message>
    <message>
        <source>%1 : 1 (est)</source>
        <translation>%1 : 1（估计）</translation>
    </message>
    <message>
        <source>MS-SSIM Y</source>
        <translation>MS-SSIM Y</translation>
    </message>
    <message>
        <source>SSIMULACRA 2.1</source>
        <translation>SSIMULACRA 2.1</translation>
    </message>
    <message>
        <source>Butteraugli max</source>
        <translation>Butteraugli 最大值</translation>
    </message>
    <message>
        <source>Butteraugli 3-norm</source>
        <translation>Butteraugli 3-范数</translation>
    </message>
    <message>
        <source>Not measured: %1</source>
        <translation>未测量：%1</translation>
    </message>
    <message>
        <source>Measuring %1... (the numbers below are of the result shown before)</source>
        <translation>正在测量 %1...（下面的数值属于之前显示的结果）</translation>
    </message>
    <message>
        <source>Measuring %1...</source>
        <translation>正在测量 %1...</translation>
    </message>
    <message>
        <source>Numbers</source>
        <translation>数值</translation>
    </message>
</context>
<context>
    <name>PaneGrid</name>
    <message>
        <source>Pane %1</source>
        <translation>窗格 %1</translation>
    </message>
    <message>
        <source>One result beside the others, at their shared zoom and place</source>
        <translation>与其他结果并列的一个结果，共用缩放与位置</translation>
    </message>
</context>
<context>
    <name>PaneRunner</name>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>picture too large for memory</source>
        <translation>图片太大，内存不足</translation>
    </message>
</context>
<context>
    <name>PaneStepBar</name>
    <message>
        <source>DCT</source>
        <translation>DCT</translation>
    </message>
    <message>
        <source>Wavelet</source>
        <translation>小波</translation>
    </message>
    <message>
        <source>This pane&apos;s codec</source>
        <translation>此窗格的编解码器</translation>
    </message>
    <message>
        <source>Q </source>
        <translation>Q </translation>
    </message>
    <message>
        <source>This pane&apos;s quality</source>
        <translation>此窗格的质量</translation>
    </message>
</context>
<context>
    <name>PanesPanel</name>
    <message>
        <source>%1 (computing...)</source>
        <translation>%1（计算中...）</translation>
    </message>
    <message>
        <source>%1 bpp</source>
        <translation>%1 bpp</translation>
    </message>
    <message>
        <source>bpp n/a</source>
        <translation>bpp 不可用</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>不可用</translation>
    </message>
    <message>
        <source>%1 · PSNR %2 dB · SSIM %3</source>
        <translation>%1 · PSNR %2 dB · SSIM %3</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>PlaneView</name>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Cr</source>
        <translation>Cr</translation>
    </message>
    <message>
        <source>Cb</source>
        <translation>Cb</translation>
    </message>
    <message>
        <source>Block codec Y</source>
        <translation>块编解码器 Y</translation>
    </message>
    <message>
        <source>Block codec Cr</source>
        <translation>块编解码器 Cr</translation>
    </message>
    <message>
        <source>Block codec Cb</source>
        <translation>块编解码器 Cb</translation>
    </message>
    <message>
        <source>|difference| on %1</source>
        <translation>%1 上的 |差异|</translation>
    </message>
</context>
<context>
    <name>QDockWidget</name>
    <message>
        <source>Float</source>
        <translation>浮动</translation>
    </message>
    <message>
        <source>Undocks and re-attaches the dock widget</source>
        <translation>使停靠窗口脱离或重新停靠</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Closes the dock widget</source>
        <translation>关闭停靠窗口</translation>
    </message>
</context>
<context>
    <name>QTabBar</name>
    <message>
        <source>Scroll Left</source>
        <translation>向左滚动</translation>
    </message>
    <message>
        <source>Scroll Right</source>
        <translation>向右滚动</translation>
    </message>
</context>
<context>
    <name>ReferenceChoice</name>
    <message>
        <source>%1: the whole picture through a real file and back. %2</source>
        <translation>%1：整张图片编码为真实的文件再解码。%2</translation>
    </message>
    <message>
        <source>Not available: %1</source>
        <translation>不可用：%1</translation>
    </message>
    <message>
        <source>cjpeg -quality Q -optimize: YCbCr 4:2:0, the standard tables scaled by Q, optimised Huffman tables, islow DCT</source>
        <translation>cjpeg -quality Q -optimize：YCbCr 4:2:0，标准量化表按 Q 缩放，优化的霍夫曼表，islow DCT</translation>
    </message>
    <message>
        <source>cjpeg -quality Q -sample 1x1 -optimize: YCbCr 4:4:4, the standard tables scaled by Q, optimised Huffman tables, islow DCT</source>
        <translation>cjpeg -quality Q -sample 1x1 -optimize：YCbCr 4:4:4，标准量化表按 Q 缩放，优化的霍夫曼表，islow DCT</translation>
    </message>
    <message>
        <source>lossy VP8, WebPConfigInit defaults as cwebp -q Q (method 4, sns 50, filter strength 60, sharpness 0, 4 segments, 1 pass, no sharp YUV, no metadata); quality Q -&gt; WebP quality Q; decoded as dwebp decodes (fancy upsampling)</source>
        <translation>有损 VP8，WebPConfigInit 默认值，同 cwebp -q Q（方法 4，-sns 50，滤波强度 60，锐度 0，4 个分段，1 遍，不用锐化 YUV，无元数据）；质量 Q -&gt; WebP 质量 Q；解码同 dwebp（精细上采样）</translation>
    </message>
    <message>
        <source>libaom speed 6 on one thread, 8-bit YCbCr 4:4:4, full range, BT.601 matrix, sRGB; min and max quantizer both round((100 - Q) * 63 / 100); decoded by dav1d</source>
        <translation>libaom 速度 6，单线程，8 位 YCbCr 4:4:4，全范围，BT.601 矩阵，sRGB；最小和最大量化参数均为 (100 - Q) * 63 / 100 四舍五入；由 dav1d 解码</translation>
    </message>
    <message>
        <source>VarDCT, effort 7, 8-bit sRGB in; distance as cjxl 0.7 -q Q: 0.1 + (100 - Q) * 0.09 from Q 30, 6.4 + 2.5^((30 - Q) / 5) / 6.25 below, at most 25 (Q 1..4); Q 100 at 0.1, not lossless</source>
        <translation>VarDCT，努力程度 7，输入 8 位 sRGB；距离同 cjxl 0.7 -q Q：Q 30 及以上为 0.1 + (100 - Q) * 0.09，以下为 6.4 + 2.5^((30 - Q) / 5) / 6.25，最大 25（Q 1..4）；Q 100 时为 0.1，并非无损</translation>
    </message>
    <message>
        <source>raw codestream, irreversible 9/7, colour transform, one layer, one tile, 64x64 code blocks, up to 6 resolutions; rate 0.05 * 160^((Q - 1) / 99) bits a pixel (0.05..8), ratio 24 / rate</source>
        <translation>原始码流，不可逆 9/7 小波，颜色变换，一个质量层，一个图块，64x64 码块，最多 6 个分辨率级；码率 0.05 * 160^((Q - 1) / 99) 比特每像素（0.05..8），压缩比 24 / 码率</translation>
    </message>
</context>
<context>
    <name>ReferenceCurves</name>
    <message>
        <source>Not available: %1</source>
        <translation>不可用：%1</translation>
    </message>
    <message>
        <source>Draw %1&apos;s curve, swept in the background at the chart&apos;s qualities</source>
        <translation>绘制 %1 的曲线，在后台按图表的各个质量扫描</translation>
    </message>
    <message>
        <source>No %1 curve: %2</source>
        <translation>没有 %1 曲线：%2</translation>
    </message>
    <message>
        <source>Sweeping the reference codecs...</source>
        <translation>正在扫描参考编解码器...</translation>
    </message>
    <message>
        <source>Reference curves stopped.</source>
        <translation>参考曲线已停止。</translation>
    </message>
    <message>
        <source>Reference curves stopped: %1</source>
        <translation>参考曲线已停止：%1</translation>
    </message>
    <message>
        <source>Reference curves stopped: not enough memory.</source>
        <translation>参考曲线已停止：内存不足。</translation>
    </message>
    <message>
        <source>Reference curves done.</source>
        <translation>参考曲线已完成。</translation>
    </message>
</context>
<context>
    <name>RegionPanel</name>
    <message>
        <source>Clear Region</source>
        <translation>清除区域</translation>
    </message>
    <message>
        <source>Shift+drag over the picture to measure a region.</source>
        <translation>在图片上按住 Shift 拖动以测量一个区域。</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>x %1, y %2, %3 × %4</source>
        <translation>x %1，y %2，%3 × %4</translation>
    </message>
    <message>
        <source>PSNR</source>
        <translation>PSNR</translation>
    </message>
    <message>
        <source>PSNR Y</source>
        <translation>PSNR Y</translation>
    </message>
    <message>
        <source>SSIM-Y</source>
        <translation>SSIM-Y</translation>
    </message>
    <message>
        <source>n/a (below 11 × 11)</source>
        <translation>不适用（小于 11 × 11）</translation>
    </message>
    <message>
        <source>SSIM-RGB</source>
        <translation>SSIM-RGB</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>不适用</translation>
    </message>
    <message>
        <source>MS-SSIM Y</source>
        <translation>MS-SSIM Y</translation>
    </message>
    <message>
        <source>SSIMULACRA 2.1</source>
        <translation>SSIMULACRA 2.1</translation>
    </message>
    <message>
        <source>Butteraugli max</source>
        <translation>Butteraugli 最大值</translation>
    </message>
    <message>
        <source>Butteraugli 3-norm</source>
        <translation>Butteraugli 3-范数</translation>
    </message>
    <message>
        <source>MSE</source>
        <translation>MSE</translation>
    </message>
    <message>
        <source>Maximum error</source>
        <translation>最大误差</translation>
    </message>
    <message>
        <source>Clear region</source>
        <translation>清除区域</translation>
    </message>
</context>
<context>
    <name>SessionFiles</name>
    <message>
        <source>larger than %1 bytes</source>
        <translation>大于 %1 字节</translation>
    </message>
    <message>
        <source>not text (a NUL byte, a line over %1 bytes, or not UTF-8)</source>
        <translation>不是文本（含 NUL 字节、某行超过 %1 字节，或不是 UTF-8）</translation>
    </message>
    <message>
        <source>not a lab session file</source>
        <translation>不是实验室会话文件</translation>
    </message>
    <message>
        <source>written by a newer version of the lab</source>
        <translation>由更新版本的实验室写入</translation>
    </message>
    <message>
        <source>not &quot;key = value&quot;</source>
        <translation>不是“键 = 值”</translation>
    </message>
    <message>
        <source>%1 given twice</source>
        <translation>%1 出现了两次</translation>
    </message>
    <message>
        <source>bad value for %1</source>
        <translation>%1 的值无效</translation>
    </message>
    <message>
        <source>more than %1 steps</source>
        <translation>超过 %1 个步骤</translation>
    </message>
    <message>
        <source>no %1</source>
        <translation>缺少 %1</translation>
    </message>
    <message>
        <source>the position is past the steps</source>
        <translation>位置超出了步骤数</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>its picture %1 is missing</source>
        <translation>其图片 %1 不存在</translation>
    </message>
    <message>
        <source>cannot read its picture %1: %2</source>
        <translation>无法读取其图片 %1：%2</translation>
    </message>
    <message>
        <source>cannot read the picture %1: %2</source>
        <translation>无法读取图片 %1：%2</translation>
    </message>
</context>
<context>
    <name>TargetMarks</name>
    <message>
        <source>bpp: 0.5, 1</source>
        <translation>bpp: 0.5, 1</translation>
    </message>
    <message>
        <source>Targets to ring on the chart: each curve&apos;s quality nearest each bits per pixel (bpp: 0.5, 1) or metric value (psnr: 35; also psnr_y, ssim, msssim, ssimulacra2), lists joined by &apos;;&apos;, found as mozaro-cli --sweep --target-bpp finds them</source>
        <translation>在图表上圈出的目标：每条曲线最接近各每像素比特数（bpp: 0.5, 1）或指标值（psnr: 35；还有 psnr_y、ssim、msssim、ssimulacra2）的质量，多个列表用“;”连接，查找方式与 mozaro-cli --sweep --target-bpp 相同</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>编解码器</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>目标</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>Bpp</source>
        <translation>bpp</translation>
    </message>
    <message>
        <source>Reached</source>
        <translation>达到值</translation>
    </message>
    <message>
        <source>%1 at quality %2, nearest target %3
Rate: %4 bpp
%5</source>
        <translation>%1，质量 %2，最接近目标 %3
码率：%4 bpp
%5</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>不适用</translation>
    </message>
    <message>
        <source>Target search stopped.</source>
        <translation>目标查找已停止。</translation>
    </message>
    <message>
        <source>Target search stopped: %1</source>
        <translation>目标查找已停止：%1</translation>
    </message>
    <message>
        <source>Target search stopped: not enough memory.</source>
        <translation>目标查找已停止：内存不足。</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>目标</translation>
    </message>
    <message>
        <source>Qualities found for the targets</source>
        <translation>为各目标找到的质量</translation>
    </message>
</context>
</TS>
