<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainMenu</name>
    <message>
        <source>&amp;Host</source>
        <translation>主机(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Connect...</source>
        <translation>连接(&amp;C)...</translation>
    </message>
    <message>
        <source>Cl&amp;ose</source>
        <translation>关闭(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>另存为(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Print Screen</source>
        <translation>打印屏幕(&amp;P)</translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <translation>打印预览(&amp;V)</translation>
    </message>
    <message>
        <source>P&amp;rint Setup...</source>
        <translation>打印设置(&amp;R)...</translation>
    </message>
    <message>
        <source>Close PrintScreen File</source>
        <translation>关闭打印屏幕文件</translation>
    </message>
    <message>
        <source>&amp;File Transfer...</source>
        <translation>文件传输(&amp;F)...</translation>
    </message>
    <message>
        <source>C&amp;ancel File Transfer</source>
        <translation>取消文件传输(&amp;A)</translation>
    </message>
    <message>
        <source>Start Orvane FTP</source>
        <translation>启动 Orvane FTP</translation>
    </message>
    <message>
        <source>R&amp;un Script</source>
        <translation>运行脚本(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>浏览(&amp;B)...</translation>
    </message>
    <message>
        <source>Edi&amp;t Script</source>
        <translation>编辑脚本(&amp;T)</translation>
    </message>
    <message>
        <source>Ca&amp;ncel Script</source>
        <translation>取消脚本(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Enable Logging</source>
        <translation>启用日志(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Disable Logging</source>
        <translation>禁用日志(&amp;D)</translation>
    </message>
    <message>
        <source>Desktop Shortc&amp;ut...</source>
        <translation>桌面快捷方式(&amp;U)...</translation>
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
        <source>&amp;Undo</source>
        <translation>撤消(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>剪切(&amp;T)</translation>
    </message>
    <message>
        <source>Cut App&amp;end</source>
        <translation>剪切并追加(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>Copy &amp;Append</source>
        <translation>复制并追加(&amp;A)</translation>
    </message>
    <message>
        <source>Copy As Ima&amp;ge</source>
        <translation>复制为图像(&amp;G)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <source>Paste C&amp;ontinue</source>
        <translation>继续粘贴(&amp;O)</translation>
    </message>
    <message>
        <source>Select A&amp;ll</source>
        <translation>全选(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Deselect</source>
        <translation>取消选择(&amp;D)</translation>
    </message>
    <message>
        <source>Pr&amp;int Clipboard</source>
        <translation>打印剪贴板(&amp;I)</translation>
    </message>
    <message>
        <source>Sa&amp;ve Clipboard</source>
        <translation>保存剪贴板(&amp;V)</translation>
    </message>
    <message>
        <source>Clea&amp;r Clipboard</source>
        <translation>清除剪贴板(&amp;R)</translation>
    </message>
    <message>
        <source>Cop&amp;y Options</source>
        <translation>复制选项(&amp;Y)</translation>
    </message>
    <message>
        <source>Change Field &amp;Attribute to Tab</source>
        <translation>将字段属性改为制表符(&amp;A)</translation>
    </message>
    <message>
        <source>Change &amp;Spaces to Tab</source>
        <translation>将空格改为制表符(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Prefix Copy Append with Newline</source>
        <translation>追加复制前加换行(&amp;P)</translation>
    </message>
    <message>
        <source>Auto &amp;Copy After Select</source>
        <translation>选择后自动复制(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Remove Trailing Spaces</source>
        <translation>删除尾部空格(&amp;R)</translation>
    </message>
    <message>
        <source>Copy All if &amp;No Selection</source>
        <translation>无选择时全部复制(&amp;N)</translation>
    </message>
    <message>
        <source>Pa&amp;ste Options</source>
        <translation>粘贴选项(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Block Mode</source>
        <translation>块模式(&amp;B)</translation>
    </message>
    <message>
        <source>Block Mode with &amp;Word-Wrap</source>
        <translation>带自动换行的块模式(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;Overlay Block Mode</source>
        <translation>覆盖块模式(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Stream Mode</source>
        <translation>流模式(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Move Cursor After Paste</source>
        <translation>粘贴后移动光标(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Replace Tab with Space</source>
        <translation>用空格替换制表符(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Erase EOF After Paste</source>
        <translation>粘贴后擦除至字段尾(&amp;E)</translation>
    </message>
    <message>
        <source>Selectio&amp;n</source>
        <translation>选择(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Reverse Video</source>
        <translation>反色显示(&amp;R)</translation>
    </message>
    <message>
        <source>Rubber &amp;Band</source>
        <translation>橡皮筋(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Word Wrap</source>
        <translation>自动换行(&amp;W)</translation>
    </message>
    <message>
        <source>Word Wrap Insert Mode</source>
        <translation>自动换行插入模式</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Standard Toolbar</source>
        <translation>标准工具栏(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Keypad Toolbar</source>
        <translation>键盘工具栏(&amp;K)</translation>
    </message>
    <message>
        <source>C&amp;ustom Toolbar</source>
        <translation>自定义工具栏(&amp;U)</translation>
    </message>
    <message>
        <source>Special C&amp;haracters Toolbar</source>
        <translation>特殊字符工具栏(&amp;H)</translation>
    </message>
    <message>
        <source>Status &amp;Bar</source>
        <translation>状态栏(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Operator Information Area</source>
        <translation>操作员信息区(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Full Screen</source>
        <translation>全屏(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Response Time...</source>
        <translation>响应时间(&amp;R)...</translation>
    </message>
    <message>
        <source>&amp;Next Session</source>
        <translation>下一个会话(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Previous Session</source>
        <translation>上一个会话(&amp;P)</translation>
    </message>
    <message>
        <source>Next &amp;Window</source>
        <translation>下一个窗口(&amp;W)</translation>
    </message>
    <message>
        <source>Pre&amp;vious Window</source>
        <translation>上一个窗口(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Setup</source>
        <translation>设置(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Sessions...</source>
        <translation>会话(&amp;S)...</translation>
    </message>
    <message>
        <source>&amp;Host...</source>
        <translation>主机(&amp;H)...</translation>
    </message>
    <message>
        <source>&amp;Terminal...</source>
        <translation>终端(&amp;T)...</translation>
    </message>
    <message>
        <source>&amp;Colors...</source>
        <translation>颜色(&amp;C)...</translation>
    </message>
    <message>
        <source>&amp;Display...</source>
        <translation>显示(&amp;D)...</translation>
    </message>
    <message>
        <source>&amp;Printer...</source>
        <translation>打印机(&amp;P)...</translation>
    </message>
    <message>
        <source>&amp;Keyboard...</source>
        <translation>键盘(&amp;K)...</translation>
    </message>
    <message>
        <source>T&amp;oolbars...</source>
        <translation>工具栏(&amp;O)...</translation>
    </message>
    <message>
        <source>Pro&amp;xy Server...</source>
        <translation>代理服务器(&amp;X)...</translation>
    </message>
    <message>
        <source>S&amp;ecurity...</source>
        <translation>安全(&amp;E)...</translation>
    </message>
    <message>
        <source>Screen &amp;Font...</source>
        <translation>屏幕字体(&amp;F)...</translation>
    </message>
    <message>
        <source>&amp;Larger Font</source>
        <translation>较大字体(&amp;L)</translation>
    </message>
    <message>
        <source>S&amp;maller Font</source>
        <translation>较小字体(&amp;M)</translation>
    </message>
    <message>
        <source>P&amp;references...</source>
        <translation>首选项(&amp;R)...</translation>
    </message>
    <message>
        <source>&amp;Macros</source>
        <translation>宏(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Start Recording</source>
        <translation>开始录制(&amp;S)</translation>
    </message>
    <message>
        <source>St&amp;op Recording</source>
        <translation>停止录制(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Replay</source>
        <translation>回放(&amp;R)</translation>
    </message>
    <message>
        <source>(Empty)</source>
        <translation>(空)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>删除(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Assign Key</source>
        <translation>分配按键(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Cancel Replay</source>
        <translation>取消回放(&amp;C)</translation>
    </message>
    <message>
        <source>More Macros...</source>
        <translation>更多宏...</translation>
    </message>
    <message>
        <source>&amp;Internet</source>
        <translation>因特网(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Finger...</source>
        <translation>Finger(&amp;F)...</translation>
    </message>
    <message>
        <source>&amp;Whois...</source>
        <translation>Whois(&amp;W)...</translation>
    </message>
    <message>
        <source>&amp;CheckMail...</source>
        <translation>检查邮件(&amp;C)...</translation>
    </message>
    <message>
        <source>&amp;Ping...</source>
        <translation>Ping(&amp;P)...</translation>
    </message>
    <message>
        <source>DNS &amp;Lookup...</source>
        <translation>DNS 查询(&amp;L)...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Help Topics</source>
        <translation>帮助主题(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Trace Socket</source>
        <translation>套接字跟踪(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;About Termora...</source>
        <translation>关于 Termora(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>语言(&amp;L)</translation>
    </message>
</context>
</TS>
